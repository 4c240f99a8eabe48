// How many allocations operator new has made in this test program so far, so that a test can
// see a piece of code make none. Counted by the program's own operator new
// (allocation_count.cpp), kept in a file of its own so that no call to it is inlined.
#pragma once

namespace vantor::test {

long allocations();

}  // namespace vantor::test
