// Streams: every data file is read whole into memory and taken apart from a
// cursor; the files the system writes are collected in memory and written in
// one piece when the output stream is destroyed.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "core/SpanReader.h"
#include "core/Types.h"

struct Vector3;

class Stream {
  public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual ~Stream();
    virtual u32 getSize();
    virtual bool isValid();            // the buffer is not null
    virtual std::string getName();     // "No-file stream"
    virtual std::string getFullName(); // "No-file stream"

    u8* buffer = nullptr; // owned (new[])
    u32 size = 0;         // bytes in the buffer (an OutStream's capacity)
};

// Little-endian readers and the text tokenizer over the buffer. A value that
// does not fit before the end is not read: the cursor stays and a fixed value
// is returned (see each reader). The cursor may stand past the end only after
// readString; every check is safe against that. The values are read by
// SpanReader, whose rules these are.
class InStream : public Stream {
  public:
    InStream() = default;
    // A stream over a copy of the given bytes (tests, fuzzing, in-memory data).
    InStream(const void* data, u32 length);

    u8 readByte();            // past the end: 0
    u16 readShort();          // past the end: 0xFFFF (callers take i16 or u16)
    i32 readInt();            // past the end: -1
    float readFloat();        // past the end: -1.0
    bool readBool();          // readByte() != 0
    Vector3 readVector3();    // x, y, z by readFloat
    u8* readBytes(u32 n);     // new[] array owned by the caller; null when n bytes do not fit
    std::string readString(); // up to a 0 byte; past the end: "" and the cursor + 1
    // The same into an existing string (no temporary: records read many).
    void readString(std::string& out);
    // A new[] copy of the bytes from the cursor to the end (remaining() of
    // them), owned by the caller; null when nothing remains. The cursor stays.
    u8* readRemaining();
    // n values at once, each as its single reader gives it: those that fit
    // from the cursor on, then the sentinel (0xFFFF, -1, -1.0) for every one
    // that does not. The cursor passes the values read, as n single reads
    // move it.
    void readShorts(u16* out, u32 n);
    void readInts(i32* out, u32 n);
    void readFloats(float* out, u32 n);
    bool isAtEnd(); // cursor >= size
    // Bytes from the cursor to the end; 0 when the cursor is at or past it.
    u32 remaining() const;

    // The buffer from the cursor on, for reading in place.
    SpanReader reader() const { return SpanReader(buffer, size, cursor); }
    // A record's fields in file order (SpanReader::fields): in one step when
    // they all fit, else each with its sentinel. The cursor passes them.
    template <typename... F> void fields(F&&... f) {
        SpanReader in = reader();
        in.fields(std::forward<F>(f)...);
        cursor = in.cursor;
    }

    // Whitespace-separated symbol (space, tab, CR, LF); "" with a warning at the end.
    std::string getSymbol();
    // A double-quoted string, unchanged (no escapes); "" with a warning when
    // the end comes first or a quote is missing.
    std::string getStringSymbol();

    u32 cursor = 0;

  private:
    template <typename W> W readValue() {
        SpanReader in = reader();
        const W v = in.read<W>();
        cursor = in.cursor;
        return v;
    }
    template <typename W> void readValues(W* out, u32 n) {
        SpanReader in = reader();
        in.values(out, n);
        cursor = in.cursor;
    }
};

// Plain second base of the file streams (no virtual operations).
class FileStream {
  public:
    explicit FileStream(const std::string& path);

    // The lookup of every input file: the path unchanged, then (search only)
    // Config::basePath + path, then the file database by name. The path that
    // opens becomes path. Returns the open file or null. For reading, a
    // candidate that is no regular file is never opened and the lookup goes
    // on; notRegular tells whether the path as given was such a one.
    FILE* open(const char* mode, bool search);

    std::string name; // lower-case file name without directory
    std::string path; // the path given, replaced by the one that opened
    bool notRegular = false;

  private:
    FILE* tryOpen(const std::string& candidate, const char* mode, bool& nonRegular);
};

// Reads the whole file when constructed; test isValid before reading.
class FileInStream : public InStream, public FileStream {
  public:
    explicit FileInStream(const std::string& path);
    ~FileInStream() override;
    u32 getSize() override;
    bool isValid() override;
    std::string getName() override;     // FileStream::name
    std::string getFullName() override; // FileStream::path
};

// Writers into a growing buffer (first capacity 512, doubling); size is the
// capacity, written the number of bytes written (what getSize reports).
class OutStream : public Stream {
  public:
    OutStream();
    ~OutStream() override;
    u32 getSize() override;  // written
    bool isValid() override; // always true
    std::string getName() override;
    std::string getFullName() override;

    void writeByte(u8 v);
    void writeInt(i32 v);
    void writeFloat(float v);
    void writeVector3(const Vector3& v);
    void writeString(const std::string& s); // the characters, no terminator

    u32 cursor = 0;
    u32 written = 0;

  protected:
    void makeRoom(u32 n);
};

// Collects the bytes in memory and writes them when destroyed. The previous
// file is never lost: the bytes go to a temporary file beside it, every write
// and the close are checked, and only then is it renamed over the old file; a
// failure logs an ERROR line and leaves the old file as it was.
class FileOutStream : public OutStream, public FileStream {
  public:
    explicit FileOutStream(const std::string& path);
    ~FileOutStream() override;
    u32 getSize() override;
    bool isValid() override; // the (temporary) file opened
    std::string getName() override;
    std::string getFullName() override;

    FILE* file = nullptr; // the temporary file; null when opening failed
    std::string tempPath; // where the bytes go before the rename
};

// Byte primitives on a buffer and a cursor that they advance; no bounds
// checks (the stream operations make them). Little-endian.
void putByteAt(u8* buffer, u32& cursor, u8 value);
u8 getByteAt(const u8* buffer, u32& cursor);
u16 getShortAt(const u8* buffer, u32& cursor);
void putIntAt(u8* buffer, u32& cursor, i32 value);
i32 getIntAt(const u8* buffer, u32& cursor);
void putFloatAt(u8* buffer, u32& cursor, float value);
float getFloatAt(const u8* buffer, u32& cursor);
void putBytesAt(u8* buffer, u32& cursor, const std::string& s);

// The identity of the file the input lookup opens for name (what a
// FileInStream of it would read), without reading the file: its canonical
// path (absolute, with no "." or ".." parts and no symbolic links), so that
// every spelling of one file, from whatever folder the game started, gives
// one identity. "" when none opens.
std::string resolveInputPath(const std::string& name);
// The canonical form of a path that exists; the path as given when it
// cannot be made canonical.
std::string canonicalPath(const std::string& path);
