// Stand-in for Apple's <xlocale.h>, which libc++ includes on Apple
// platforms: the locale-taking C functions libc++ calls there, which glibc
// does not offer under these names. Declarations only, from the macOS
// manual pages.
#pragma once

#include <ctype.h>
#include <locale.h>
#include <stddef.h>

// libc++ passes 0 for the C locale, which glibc's macros would dereference.
#undef isdigit_l
#undef isxdigit_l

extern "C" {
long long strtoll_l(const char* str, char** end, int base, locale_t locale);
unsigned long long strtoull_l(const char* str, char** end, int base, locale_t locale);
float strtof_l(const char* str, char** end, locale_t locale);
double strtod_l(const char* str, char** end, locale_t locale);
long double strtold_l(const char* str, char** end, locale_t locale);
int sscanf_l(const char* str, locale_t locale, const char* format, ...);
int snprintf_l(char* str, size_t size, locale_t locale, const char* format, ...);
int asprintf_l(char** ret, locale_t locale, const char* format, ...);
}
