#pragma once
// What AddressSanitizer is told in every test program of the sanitizer build
// (TestEnvironment.cpp says why).
#define ZANDREL_TEST_ASAN_OPTIONS "intercept_tls_get_addr=0"

// Set in the builds whose programs carry AddressSanitizer and its leak check.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZANDREL_TESTS_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ZANDREL_TESTS_ADDRESS_SANITIZER)
#define ZANDREL_TESTS_ADDRESS_SANITIZER 1
#endif
