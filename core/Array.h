// The engine's growable array of values. Elements are values: an array of
// pointers owns the pointers only, never what they point to. Element access
// is unchecked; callers keep 0 <= index < count.
#pragma once

#include <cassert>
#include <climits>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

template <typename T> class Array {
  public:
    // Always starts with a capacity of 16 slots (T must be default-
    // constructible: addSlots makes its elements so); reserveCount >= 16
    // grows that to 2 * reserveCount. The 16 starting slots are only
    // allocated by the first add: most arrays of a loaded level (a tile's
    // decorations, an object's lists) stay empty, and a level has thousands
    // of them. Until then data is null while capacity already says 16.
    Array() : data(nullptr), count(0), capacity(16) {}
    explicit Array(int reserveCount) : Array() { reserve(reserveCount); }

    Array(const Array& other) : data(nullptr), count(other.count), capacity(other.capacity) {
        if (other.data) {
            data = newStorage(capacity);
            for (int i = 0; i < count; ++i)
                make(data, i, other.data[i]);
            built = count;
        }
        updateRoom();
    }

    // Deep, like the copy constructor: growth assigns elements, so an Array
    // held inside an element (or a record) must never share its storage.
    Array& operator=(const Array& other) {
        if (this == &other)
            return *this;
        T* fresh = nullptr;
        if (other.data) {
            fresh = newStorage(other.capacity);
            for (int i = 0; i < other.count; ++i)
                make(fresh, i, other.data[i]);
        }
        releaseStorage();
        data = fresh;
        built = fresh ? other.count : 0;
        count = other.count;
        capacity = other.capacity;
        updateRoom();
        return *this;
    }

    ~Array() { clear(); }

    // Reaching the capacity already grows (to twice the request), so an array
    // is never full.
    void reserve(int n) {
        if (n < capacity)
            return;
        // Doubling past INT_MAX would wrap into a too-small block; there is no
        // error channel, and no caller can hold that much anyway.
        if (n > INT_MAX / 2)
            std::abort();
        int newCapacity = 2 * n;
        T* fresh = newStorage(newCapacity);
        // Moved: the old storage goes right after (a value being added was
        // copied out of it first).
        for (int i = 0; i < count; ++i)
            make(fresh, i, std::move(data[i]));
        releaseStorage();
        data = fresh;
        built = count;
        capacity = newCapacity;
        updateRoom();
    }

    // Gives a fresh array (nothing added yet) its first slotCount slots from
    // memory the caller owns and keeps alive as long as the array: the owner
    // of thousands of small arrays that rarely hold more than a few elements
    // carves them from a few blocks of its own. Capacity and growth stay as
    // they are; the add that would need a slot beyond them moves the elements
    // to storage of the array's own, of the capacity the array has then.
    void useStorage(T* slots, int slotCount) {
        static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                      "borrowed slots are never constructed or destroyed");
        assert(!data && count == 0 && slotCount > 0 && slotCount <= capacity);
        data = slots;
        borrowedSlots = slotCount;
        updateRoom();
    }

    void add(const T& value) {
        if (count < room) {
            put(value);
            ++count;
            return;
        }
        addToNewStorage(value);
    }

    // Makes n more elements at the end (default-constructed, for the caller
    // to fill) with one growth at most, and returns the first of them: the
    // form of n adds for a list whose length is known before its elements.
    // Growth is reserve(count + n), so the array is never full.
    T* addSlots(int n) {
        assert(n >= 0);
        if (n <= 0)
            return data + count;
        if (n > INT_MAX / 2 - count)
            std::abort();
        const int needed = count + n;
        if (needed >= capacity)
            reserve(needed);
        else if (!data) {
            data = newStorage(capacity);
            updateRoom();
        } else if (borrowedSlots > 0 && needed > borrowedSlots)
            moveToOwnStorage();
        if constexpr (!PLAIN) {
            for (int i = built; i < needed; ++i)
                new (data + i) T();
            built = built > needed ? built : needed;
        }
        T* first = data + count;
        count = needed;
        return first;
    }

    // A temporary (a string just read, say) is moved in rather than copied.
    void add(T&& value) {
        if (count < room) {
            put(std::move(value));
            ++count;
            return;
        }
        addToNewStorage(value);
    }

    // Later elements move down one place; the freed last slot keeps a stale copy.
    void removeAt(int index) {
        assert(index >= 0 && index < count);
        for (int i = index; i + 1 < count; ++i)
            data[i] = data[i + 1];
        --count;
    }

    // Removes the first equal element only.
    void removeValue(const T& value) {
        for (int i = 0; i < count; ++i) {
            if (data[i] == value) {
                removeAt(i);
                return;
            }
        }
    }

    int countOf(const T& value) const {
        int n = 0;
        for (int i = 0; i < count; ++i)
            if (data[i] == value)
                ++n;
        return n;
    }

    T& back() {
        assert(count > 0);
        return data[count - 1];
    }
    const T& back() const {
        assert(count > 0);
        return data[count - 1];
    }

    // The storage and the element's value stay.
    void popBack() {
        assert(count > 0);
        --count;
    }

    // Frees the storage; the array stays usable and grows again from 2 slots.
    void clear() {
        releaseStorage();
        data = nullptr;
        built = 0;
        count = 0;
        capacity = 0;
        room = 0;
    }

    T& operator[](int index) { return data[index]; }
    const T& operator[](int index) const { return data[index]; }

    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    T* data;
    int count;
    int capacity;

  private:
    // Values that need no construction (numbers, pointers, plain records)
    // live in storage as new T[] makes it. For the others storage is raw and
    // only the slots up to built are constructed: those an element ever took
    // (a removed one keeps its stale copy) and those addSlots handed out.
    // The rest of the capacity costs no constructor and no destructor, so a
    // run of n strings made at once builds n of them, not the 2n of its
    // growth.
    static constexpr bool PLAIN =
        std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>;
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "raw storage keeps the default alignment");

    static T* newStorage(int slots) {
        if constexpr (PLAIN)
            return new T[slots];
        else
            return static_cast<T*>(::operator new[](sizeof(T) * static_cast<size_t>(slots)));
    }

    // Element i of fresh storage, made from value.
    template <typename V> static void make(T* storage, int i, V&& value) {
        if constexpr (PLAIN)
            storage[i] = std::forward<V>(value);
        else
            new (storage + i) T(std::forward<V>(value));
    }

    // The element at count, in a slot of the storage. Inlined: it is the
    // whole of the common add.
    template <typename V> [[gnu::always_inline]] void put(V&& value) {
        if constexpr (!PLAIN) {
            if (count >= built) {
                new (data + count) T(std::forward<V>(value));
                built = count + 1;
                return;
            }
        }
        data[count] = std::forward<V>(value);
    }

    // The add that allocates: the first element, growth, or the move out of
    // lent slots. Kept apart so that the common add stays small enough to
    // inline. value may live inside this array; copy it before the storage
    // moves.
    void addToNewStorage(const T& value) {
        if (count + 1 >= capacity) {
            T copy = value;
            reserve(count + 1);
            put(std::move(copy));
        } else {
            if (!data)
                data = newStorage(capacity);
            else if (borrowedSlots > 0 && count == borrowedSlots)
                moveToOwnStorage();
            put(value);
        }
        ++count;
        updateRoom();
    }

    void releaseStorage() {
        if constexpr (PLAIN) {
            if (borrowedSlots == 0)
                delete[] data;
        } else {
            for (int i = 0; i < built; ++i)
                data[i].~T();
            ::operator delete[](data);
        }
        borrowedSlots = 0;
    }

    void moveToOwnStorage() {
        T* fresh = newStorage(capacity);
        for (int i = 0; i < count; ++i)
            make(fresh, i, std::move(data[i]));
        releaseStorage();
        data = fresh;
        built = count;
        updateRoom();
    }

    // Below room, add writes in place: one test instead of the storage's
    // three (there is storage, a slot stays free after the add, a lent slot
    // is left), made again whenever the storage changes.
    void updateRoom() {
        room = 0;
        if (data)
            room = borrowedSlots > 0 && borrowedSlots < capacity - 1 ? borrowedSlots : capacity - 1;
    }

    int borrowedSlots = 0; // data came from useStorage and holds this many
    int room = 0;
    int built = 0; // slots of the storage constructed (only counted for values that need it)
};
