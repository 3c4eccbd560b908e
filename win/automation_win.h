#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "win/handles_win.h"

namespace pendrel {

// A failed automation step, as a script would see it: the error's number (the HRESULT as a
// signed 32-bit value) and its description. It travels only inside the utility class that
// traps it and turns it into text.
class AutomationError : public std::runtime_error {
public:
    AutomationError(int32_t number, const std::string& description)
        : std::runtime_error(description), m_number(number) {}
    int32_t Number() const { return m_number; }

private:
    int32_t m_number;
};

// The error for a failed HRESULT; with the exception record that Invoke filled in when it
// reports DISP_E_EXCEPTION (the record's texts are freed here).
AutomationError ErrorFromHresult(HRESULT hr, EXCEPINFO* exception = nullptr);

// COM on this thread for as long as the scope lives. The caller may be a UI thread that never
// initialised COM, or one that already did (then this only balances its own count).
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_initialised;
};

// A VARIANT that clears what it holds.
class Variant {
public:
    Variant() noexcept { VariantInit(&m_value); }
    explicit Variant(std::wstring_view text);
    ~Variant() { VariantClear(&m_value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;

    VARIANT* Get() noexcept { return &m_value; }
    // The value as text, converted the way automation converts it.
    std::wstring ToText();

private:
    VARIANT m_value;
};

// An automation object driven late bound: members are looked up by name at run time.
// Every failure throws AutomationError.
class AutomationObject {
public:
    // A new object of the class registered under progId (e.g. "Wscript.Shell").
    static AutomationObject Create(std::wstring_view progId);
    // The object a result holds (a method or property that returns an object).
    static AutomationObject FromResult(Variant& result);

    // Calls a method with text arguments, in the order written; its result lands in result
    // when one is wanted.
    void Call(std::wstring_view member, std::initializer_list<std::wstring_view> arguments,
              Variant* result = nullptr);
    std::wstring GetText(std::wstring_view member);
    void PutText(std::wstring_view member, std::wstring_view value);

private:
    explicit AutomationObject(IDispatch* object) : m_object(object) {}
    DISPID MemberId(std::wstring_view member);
    void Invoke(std::wstring_view member, WORD kind, DISPPARAMS& parameters, VARIANT* result);

    UniqueCom<IDispatch> m_object;
};

}  // namespace pendrel
