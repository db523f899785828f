#pragma once

#include <glib-object.h>

#include <utility>

// Owns one reference to a GObject. The constructor says whether the reference is
// adopted (the caller's reference moves in) or added (a new one is taken).
template <class T>
class TGObjectRef {
public:
  enum class TTake { Adopt, AddRef };

  TGObjectRef() = default;
  TGObjectRef(T* object, TTake take) : FObject(object) {
    if (FObject != nullptr && take == TTake::AddRef) g_object_ref(FObject);
  }
  ~TGObjectRef() { Reset(); }

  TGObjectRef(const TGObjectRef& other) : TGObjectRef(other.FObject, TTake::AddRef) {}
  TGObjectRef& operator=(const TGObjectRef& other) {
    TGObjectRef copy(other);
    std::swap(FObject, copy.FObject);
    return *this;
  }
  TGObjectRef(TGObjectRef&& other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}
  TGObjectRef& operator=(TGObjectRef&& other) noexcept {
    if (this != &other) {
      Reset();
      FObject = std::exchange(other.FObject, nullptr);
    }
    return *this;
  }

  T* Get() const { return FObject; }
  explicit operator bool() const { return FObject != nullptr; }

  // Drops the reference held, if any.
  void Reset() {
    if (FObject != nullptr) g_object_unref(std::exchange(FObject, nullptr));
  }

private:
  T* FObject = nullptr;
};

// Frees a GError when it goes out of scope.
class TGErrorHolder {
public:
  TGErrorHolder() = default;
  ~TGErrorHolder() {
    if (FError != nullptr) g_error_free(FError);
  }
  TGErrorHolder(const TGErrorHolder&) = delete;
  TGErrorHolder& operator=(const TGErrorHolder&) = delete;

  GError** Out() { return &FError; }
  const char* Message() const { return FError != nullptr ? FError->message : "unknown error"; }
  explicit operator bool() const { return FError != nullptr; }

private:
  GError* FError = nullptr;
};
