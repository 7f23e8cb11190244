#pragma once
// What AddressSanitizer is told in every test program of the sanitizer build
// (TestEnvironment.cpp says why).
#define ZANDREL_TEST_ASAN_OPTIONS "intercept_tls_get_addr=0"
