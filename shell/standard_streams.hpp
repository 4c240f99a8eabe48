// The C++ standard streams (std::cin, std::cout, std::cerr, std::clog) without the static object
// that <iostream> puts in every file including it, which sets the eight streams and the classic
// locale up at the program's start, used or not (0.6 MB of the C++ library's code and data
// touched). A window started by the desktop's launcher writes nothing to them. Include this in
// place of <iostream> and call useStandardStreams() before a stream's first use: that sets them
// up, once.
#pragma once

#if defined(__GLIBCXX__) && !defined(_GLIBCXX_IOSTREAM)
// GNU's library: the declarations <iostream> makes, under its own guard, without its object.
#define _GLIBCXX_IOSTREAM 1
#include <istream>
#include <ostream>

namespace std _GLIBCXX_VISIBILITY(default) {
    _GLIBCXX_BEGIN_NAMESPACE_VERSION
    extern istream cin;
    extern ostream cout;
    extern ostream cerr;
    extern ostream clog;
    _GLIBCXX_END_NAMESPACE_VERSION
}  // namespace )
#else
#include <iostream>
#endif

namespace vantor {

// Sets the standard streams up if nothing has yet; any number of calls, from one thread.
inline void useStandardStreams() {
    static const std::ios_base::Init streams;
}

}  // namespace vantor
