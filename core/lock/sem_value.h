// Setting a System V semaphore's value with the argument the kernel expects.
#pragma once

namespace zuvo::core {

// Sets the value of semaphore num of a set. Returns semctl's result: 0, or -1 with errno set.
int SemValueSet(int semid, int num, int value);

}  // namespace zuvo::core
