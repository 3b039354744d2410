// What the Windows headers bring besides functions, as the platform's own
// headers bring it: code that compiles here must not break there. The
// headers are read here as by code that does not set NOMINMAX, after the
// standard headers (which the min and max macros would break).
#include <gtest/gtest.h>

#include <type_traits>

#undef NOMINMAX
#include <d3d9.h>
#include <dinput.h>
#include <windows.h>

namespace {

// The platform's long is 32 bits, so its L-suffixed constants are 32-bit
// values; those past INT_MAX are unsigned.
static_assert(std::is_same_v<decltype(DIERR_DEVICEFULL), unsigned int>, "DIERR_DEVICEFULL is unsigned");
static_assert(std::is_same_v<decltype(DIERR_REPORTFULL), unsigned int>, "DIERR_REPORTFULL is unsigned");
static_assert(std::is_same_v<decltype(DIERR_INPUTLOST), HRESULT>, "DIERR_INPUTLOST is an HRESULT");
static_assert(std::is_same_v<decltype(E_PENDING), HRESULT>, "E_PENDING is an HRESULT");
static_assert(sizeof(WS_POPUP) == 4 && sizeof(D3DUSAGE_DYNAMIC) == 4 && sizeof(D3DLOCK_DISCARD) == 4,
              "32-bit flags");
static_assert(std::is_same_v<decltype(D3DPRESENT_INTERVAL_IMMEDIATE), unsigned int>, "interval flag");
static_assert(DOUBLE_CLICK == 2, "console double-click flag");

TEST(WindowsHeaders, MinMaxAndSegmentWordsAreMacros) {
    // Without NOMINMAX min and max are macros, evaluated as the expression
    // they expand to (an argument may be evaluated twice).
    int calls = 0;
    auto next = [&calls] { return ++calls; };
    EXPECT_EQ(max(next(), 0), 2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(min(-3, 5), -3);
    int far a = 1;
    int near b = 2;
    int FAR* p = &a;
    EXPECT_EQ(*p + b, 3);
}

TEST(WindowsHeaders, UnsignedDinputCodesCarryTheHresultBits) {
    const struct {
        unsigned int code;
        HRESULT hr;
    } rows[] = {
        {DIERR_INSUFFICIENTPRIVS, MAKE_HRESULT(1, 4, 0x200)}, {DIERR_DEVICEFULL, MAKE_HRESULT(1, 4, 0x201)},
        {DIERR_NOTBUFFERED, MAKE_HRESULT(1, 4, 0x207)},       {DIERR_REPORTFULL, MAKE_HRESULT(1, 4, 0x20A)},
        {DIERR_MAPFILEFAIL, MAKE_HRESULT(1, 4, 0x20B)},
    };
    for (const auto& r : rows) {
        EXPECT_EQ((HRESULT)r.code, r.hr) << std::hex << r.code;
        EXPECT_TRUE(FAILED(r.code)) << std::hex << r.code;
    }
}

} // namespace
