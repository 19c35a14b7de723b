// Stands in for the share move and the service-link functions that another branch builds, so that this
// branch links and its tests run; removed as soon as their own files arrive. Simple forms only: copy with
// "cp -a" into "@tmp", rename into place, remove with "rm -rf".
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <cstdlib>
#include <unistd.h>
#include "zuvoshares/share_move.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
static std::string Vol(const char *p){ std::string s(p); auto i=s.find('/',1); return s.substr(0,i);}
static std::string Last(const char *p){ std::string s(p); return s.substr(s.rfind('/')+1);}
static int Run(const char*a,const char*b,const char*c,const char*d){char*argv[]={(char*)a,(char*)b,(char*)c,(char*)d,nullptr};if(!d)argv[3]=nullptr;return ZUVLCProcExecArgv(a,argv,1);}
extern "C" int ZUVOShareMove(const char *s, const char *t, int step, const ZUVO_COPY_OPT *){
  std::string st=Vol(t)+"/@tmp/"+Last(t);
  if(step==1||step==3){ Run("/bin/mkdir","-p",(Vol(t)+"/@tmp").c_str(),nullptr); Run("/bin/rm","-rf",st.c_str(),nullptr); if(Run("/bin/cp","-a",s,st.c_str())!=0){Run("/bin/rm","-rf",st.c_str(),nullptr);ZUVLCErrSet(0x3B00);return -1;} if(step==1)return 0;}
  if(step==2||step==3){ Run("/bin/rm","-rf",t,nullptr); if(rename(st.c_str(),t)!=0){ZUVLCErrSet(0x3A00);return -1;} if(strcmp(s,t))Run("/bin/rm","-rf",s,nullptr); return 0;}
  if(step==4){Run("/bin/rm","-rf",st.c_str(),nullptr);return 0;}
  if(step==8){ if(Run("/bin/cp","-a",(std::string(s)+"/.").c_str(),t)!=0){ZUVLCErrSet(0x3B00);return -1;} Run("/bin/rm","-rf",s,nullptr); return 0;}
  return -1;}
extern "C" int ZUVOShareMove2Tmp(const char *f, char *b, int cb){ std::string d=Vol(f)+"/@tmp"; Run("/bin/mkdir","-p",d.c_str(),nullptr); std::string n=d+"/"+Last(f)+"."+std::to_string(time(nullptr)); if(rename(f,n.c_str())!=0){ZUVLCErrSet(0x3A00);return -1;} snprintf(b,cb,"%s",n.c_str()); return 0;}
extern "C" int SHAREIRemoveDir(const char *f, int type){ if(type&1)return 1; Run("/bin/rm","-Rf",f,nullptr); return 1;}
extern "C" int ZUVOServiceShareUpdate(const char *, const char *, const char *){return 0;}
extern "C" int ZUVOServiceLinkRemove(int){return 0;}
