// The error-string table: every code the layer hands out has its own name
// and a description; unknown codes say so.
#include <gtest/gtest.h>

#include "d3d9.h"
#include "d3dx9.h"
#include "dxerr9.h"

#include <cstring>
#include <set>
#include <string>

// Checks the two lookups, DXGetErrorString9A and DXGetErrorDescription9A, by the text they return,
// with no device and no state shared between tests. The first test walks a table of codes and
// expected names, the second searches descriptions for DirectInput aliases, and the third pins the
// fallback texts. The first and third meet at "Unknown error.", which a listed code must not give
// and an unlisted one must.
TEST(DxErr, NamesTheCodesTheLayerReturns) {
    struct Case {
        HRESULT code;
        const char* name;
    };
    // Each value may appear once only: a second row for the same code would add no new
    // description, and the count after the loop would fall short of the row count.
    const Case cases[] = {
        {S_OK, "S_OK"},
        {S_FALSE, "S_FALSE"},
        {E_FAIL, "E_FAIL"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
        {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
        {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING"},
        {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
        {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
        {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
        {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
        {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL"},
        {D3DOK_NOAUTOGEN, "D3DOK_NOAUTOGEN"},
        {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
        {D3DXERR_INVALIDMESH, "D3DXERR_INVALIDMESH"},
        {static_cast<HRESULT>(0x8007001E), "DIERR_INPUTLOST"},
        {static_cast<HRESULT>(0x8007000C), "DIERR_NOTACQUIRED"},
        {static_cast<HRESULT>(0x800700AA), "DIERR_ACQUIRED"},
        {static_cast<HRESULT>(0x80070002), "DIERR_NOTFOUND"},
        {static_cast<HRESULT>(0x80040154), "DIERR_DEVICENOTREG"},
        {static_cast<HRESULT>(0x80040207), "DIERR_NOTBUFFERED"},
        {static_cast<HRESULT>(0x8007047E), "DIERR_OLDDIRECTINPUTVERSION"},
        {static_cast<HRESULT>(0x80070005), "E_ACCESSDENIED"},
        {static_cast<HRESULT>(2), "DI_POLLEDDEVICE"},
    };
    // Holds std::string, so descriptions compare by content, not by pointer; two codes with the
    // same wording collapse into one entry.
    std::set<std::string> descriptions;
    for (const Case& c : cases) {
        EXPECT_STREQ(DXGetErrorString9A(c.code), c.name) << std::hex << static_cast<uint32_t>(c.code);
        const char* d = DXGetErrorDescription9A(c.code);
        // Stops the test on null, before strlen and the set insertion read through the pointer.
        ASSERT_NE(d, nullptr);
        EXPECT_GT(std::strlen(d), 8u) << c.name;
        // The length check alone would let the fallback through, as it has 14 characters.
        EXPECT_STRNE(d, "Unknown error.") << c.name;
        descriptions.insert(d);
    }
    EXPECT_EQ(descriptions.size(), std::size(cases)) << "every code has its own description";
}

TEST(DxErr, SharedDirectInputValuesNameTheirAliases) {
    // DirectInput reuses generic values; the description says which.
    EXPECT_NE(std::strstr(DXGetErrorDescription9A(S_FALSE), "DI_BUFFEROVERFLOW"), nullptr);
    // The table above expects the name E_ACCESSDENIED for this value, so the alias can show only
    // in the description.
    EXPECT_NE(std::strstr(DXGetErrorDescription9A(static_cast<HRESULT>(0x80070005)), "DIERR_OTHERAPPHASPRIO"),
              nullptr);
    EXPECT_NE(std::strstr(DXGetErrorDescription9A(E_INVALIDARG), "DIERR_INVALIDPARAM"), nullptr);
}

TEST(DxErr, UnknownCodesSaySo) {
    // The first two have the failure bit set and the third does not. 0x88760000 carries the
    // Direct3D facility with code 0, so matching on the facility alone would fail here.
    for (uint32_t code : {0x80001234u, 0x88760000u, 0x12345678u}) {
        EXPECT_STREQ(DXGetErrorString9A(static_cast<HRESULT>(code)), "Unknown") << std::hex << code;
        EXPECT_STREQ(DXGetErrorDescription9A(static_cast<HRESULT>(code)), "Unknown error.")
            << std::hex << code;
    }
}
