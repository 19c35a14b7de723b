/*
 * Checks how one named section of the LUN backup task file is read into a record the caller
 * supplies. Each test writes the file it needs, passes a prefilled TaskRecord and looks at which
 * fields were overwritten and which kept. The result is the number of keys read, 0 when the task
 * cannot be found and -1 for a null name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/sandbox.h"
#include "zuvocore/err.h"
#include "zuvoservices/backup.h"

using namespace zuvo::test;

namespace {

constexpr char kTaskFile[] = "/usr/zuvo/etc/lunbkp/lunbkptask.conf";

struct TaskRecord {
    ZUVO_LUNBKP_TASK t;
    TaskRecord()
    {
        // Zeroes the padding too, so that two fresh records are equal byte for byte, as the memcmp
        // in AbsentTaskLeavesTheRecordAlone needs.
        std::memset(&t, 0, sizeof t);
        std::strcpy(t.lunname, "before");
        std::strcpy(t.bkp_server, "kept");
        t.stage = 77;
        t.dest_type = 3;
    }
};

} // namespace

TEST(LunBkpTask, FieldsOfTheTaskSection)
{
    WriteFile(kTaskFile, "[other]\n\tlunname=\"wrong\"\n"
                         "[nightly]\n"
                         "\tlunname=\"lun-1\"\n"
                         "\tfull_path=\"/volume1/lunbkp\"\n"
                         "\tbkp_ip=\"" + std::string(30, '9') + "\"\n"
                         "\tserver_passwd=\"stored\"\n"
                         "\tlast_bkp_result=\"-4\"\n"
                         "\tlunsize=\"10737418240\"\n"
                         "\tschedule_id=\"12\"\n"
                         "\tdest_type=\"internal\"\n");
    TaskRecord r;
    // Eight keys stand under [nightly]; the lunname under [other] is neither counted nor copied.
    EXPECT_EQ(8, ZUVOLunBkpTaskConfigGet("nightly", &r.t));
    EXPECT_STREQ("lun-1", r.t.lunname);
    EXPECT_STREQ("/volume1/lunbkp", r.t.full_path);
    // An overlong value is cut, not refused: 30 digits become 19.
    EXPECT_EQ(std::string(19, '9'), r.t.bkp_ip);
    EXPECT_STREQ("stored", r.t.server_passwd);
    EXPECT_EQ(-4, r.t.last_bkp_result);
    // This size is 10 * 2^30, too large for 32 bits, so a narrower conversion would show here.
    EXPECT_EQ(10737418240LL, r.t.lunsize);
    EXPECT_EQ(12, r.t.schedule_id);
    EXPECT_EQ(ZUVO_LUNBKP_DEST_INTERNAL, r.t.dest_type);
    // Absent keys keep what the caller had.
    EXPECT_STREQ("kept", r.t.bkp_server);
    EXPECT_EQ(77, r.t.stage);
}

TEST(LunBkpTask, DestinationTypes)
{
    const std::pair<const char *, int> cases[] = {
        {"\tdest_type=\"network\"\n", 1}, {"\tdest_type=\"internal\"\n", 2}, {"\tdest_type=\"external\"\n", 3},
        {"\tdest_type=\"Network\"\n", 0}, {"\tdest_type=\"\"\n", 0},         {"", 0},
    };
    for (auto [line, expected] : cases) {
        SCOPED_TRACE(line);
        // The stage key keeps the section from being empty, so the count is positive even in the
        // case without a dest_type line.
        WriteFile(kTaskFile, std::string("[t]\n\tstage=\"1\"\n") + line);
        TaskRecord r;
        EXPECT_LT(0, ZUVOLunBkpTaskConfigGet("t", &r.t));
        // The record starts with 3, so a 0 shows that an unknown, empty or absent type is written
        // as 0 and does not keep the old value. The match is case-sensitive: "Network" gives 0.
        EXPECT_EQ(expected, r.t.dest_type);
    }
}

TEST(LunBkpTask, AbsentTaskLeavesTheRecordAlone)
{
    TaskRecord r;
    TaskRecord untouched;
    EXPECT_EQ(0, ZUVOLunBkpTaskConfigGet("nightly", &r.t));
    // A directory at the file's path counts as an absent task, not as an error.
    MakeDirs(kTaskFile);
    EXPECT_EQ(0, ZUVOLunBkpTaskConfigGet("nightly", &r.t));
    RemoveTree(kTaskFile);
    WriteFile(kTaskFile, "[other]\n\tlunname=\"x\"\n");
    EXPECT_EQ(0, ZUVOLunBkpTaskConfigGet("nightly", &r.t));
    // The same record went through all three calls, so one comparison covers them.
    EXPECT_EQ(0, std::memcmp(&r.t, &untouched.t, sizeof r.t));

    ZUVLCErrSet(0);
    EXPECT_EQ(-1, ZUVOLunBkpTaskConfigGet(nullptr, &r.t));
    EXPECT_EQ(ZUVLC_ERR_BAD_PARAMETER, ZUVLCErrGet());
    EXPECT_TRUE(SyslogContains(" bad parameter"));
}
