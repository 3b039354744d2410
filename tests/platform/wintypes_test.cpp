/*
 * Checks at compile time that the Windows types keep their fixed sizes, and at run time that the
 * result-code, word-splitting and GUID helpers compute the right values.
 */
#include <gtest/gtest.h>

#include "wintypes.h"

static_assert(sizeof(DWORD) == 4 && sizeof(WORD) == 2 && sizeof(LONG) == 4, "Windows integer widths");
static_assert(sizeof(GUID) == 16, "GUID layout");
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8, "RECT/POINT layout");

TEST(WinTypes, ResultCodesClassifyBySignBit) {
    EXPECT_TRUE(SUCCEEDED(S_OK));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(FAILED(E_OUTOFMEMORY));
    // 0x80000000 for the failure bit, 0x876 shifted left by 16, and 2154, which is 0x86A.
    EXPECT_EQ(MAKE_HRESULT(1, 0x876, 2154), (HRESULT)0x8876086A); // D3DERR_NOTAVAILABLE's encoding
}

TEST(WinTypes, WordSplittingOfMessageParameters) {
    // The first argument fills the low word: 600 * 65536 + 800.
    LPARAM p = MAKELPARAM(800, 600);
    EXPECT_EQ(LOWORD(p), 800);
    EXPECT_EQ(HIWORD(p), 600);
    EXPECT_EQ(LOWORD(0x1234ABCD), 0xABCD);
    EXPECT_EQ(HIWORD(0x1234ABCD), 0x1234);
}

TEST(WinTypes, GuidEquality) {
    GUID a{0x6f1d2b61, 0xd5a0, 0x11cf, {0xbf, 0xc7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
    GUID b = a;
    EXPECT_TRUE(a == b);
    // Only the last byte differs, so the comparison must reach the end.
    b.Data4[7] = 1;
    EXPECT_TRUE(a != b);
}
