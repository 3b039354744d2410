// The Windows face: system services (command line, current directory,
// directory enumeration, directory creation, clocks). Our own functions over
// POSIX, declared with the platform's names and types.
#pragma once

#include "wintypes.h"

#define MAX_PATH 260

#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

// The program's real path (quoted when it holds a space), then its arguments
// (each quoted when it holds a space), separated by single spaces.
LPCSTR WINAPI GetCommandLineA(void);

// The length written without the terminator; when the buffer is too small,
// the size needed including the terminator (buffer untouched); 0 on failure.
DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);

// Enumerates a directory. The pattern is a directory (optional) followed by a
// file pattern of '*' and '?' ("*.*" and "*" match every name). Entries come
// sorted by name (byte order), "." and ".." first, the same on every machine.
// A symbolic link to a directory carries FILE_ATTRIBUTE_DIRECTORY together
// with FILE_ATTRIBUTE_REPARSE_POINT, as a junction does on the platform.
HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL WINAPI FindClose(HANDLE hFindFile);

// Nonzero when the directory was created; 0 when it exists or cannot be made.
BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);

#define MOVEFILE_REPLACE_EXISTING 0x00000001

// Renames a file (on the same volume). As on the platform, an existing target
// is refused unless MOVEFILE_REPLACE_EXISTING is given, and a directory is
// never replaced. Nonzero on success.
BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);

#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_RELEASE 0x00008000
#define PAGE_READWRITE 0x04

// A fresh region of zeroed pages, reserved and committed at once
// (lpAddress null, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE; nothing else is
// offered); null when it cannot be had. Its pages are all in place when the
// call returns, rather than each on first touch.
LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
// Releases a whole region VirtualAlloc gave (dwSize 0, MEM_RELEASE).
BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);

// A monotonic counter and its constant frequency (ticks per second).
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

// Milliseconds of the system's monotonic clock, wrapping at 2^32. The
// DirectInput face stamps its buffered records from this same clock.
DWORD WINAPI timeGetTime(void);
