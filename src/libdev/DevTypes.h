#pragma once
// Types and result codes shared by the device wrappers (display, input, sound).
// The wrappers keep the result words of the interfaces they replace, so that
// logs and error boxes read as the lab has always seen them.
#include <cstdint>

// A result word: 0 success, positive information codes, negative failures.
using HRESULT = std::int32_t;
// A colour word 0x00BBGGRR (red in the lowest byte).
using COLORREF = std::uint32_t;
// A window of the device host: the SDL window id, 0 for none.
using DevWindow = std::uint32_t;

constexpr HRESULT DevResult(std::uint32_t word) { return static_cast<HRESULT>(word); }

// General results the three wrappers share.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = DevResult(0x80004001);
constexpr HRESULT E_NOINTERFACE = DevResult(0x80004002);
constexpr HRESULT E_FAIL = DevResult(0x80004005);
constexpr HRESULT E_PENDING = DevResult(0x8000000A);
constexpr HRESULT E_ACCESSDENIED = DevResult(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = DevResult(0x8007000E);
constexpr HRESULT E_INVALIDARG = DevResult(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = DevResult(0x80040110);
constexpr HRESULT CO_E_NOTINITIALIZED = DevResult(0x800401F0);

constexpr bool DevSucceeded(HRESULT hr) { return hr >= 0; }
constexpr bool DevFailed(HRESULT hr) { return hr < 0; }

// The text every wrapper gives for a code it does not know.
constexpr const char* DEV_UNKNOWN_ERROR_TEXT = "An undetermined error occurred.";
