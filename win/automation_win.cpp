#include "win/automation_win.h"

#include <objbase.h>
#include <oleauto.h>

#include <utility>
#include <vector>

#include "win/system_error_win.h"
#include "win/text_win.h"

namespace pendrel {
namespace {

using UniqueBstr = std::unique_ptr<OLECHAR, HandleDeleter<&SysFreeString>>;

BSTR AllocText(std::wstring_view text) {
    BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!value) {
        throw ErrorFromHresult(E_OUTOFMEMORY);
    }
    return value;
}

// The arguments of one call, cleared whatever happens to the call.
class ArgumentList {
public:
    explicit ArgumentList(size_t count) : m_values(count) {
        for (VARIANT& value : m_values) {
            VariantInit(&value);
        }
    }
    ~ArgumentList() {
        for (VARIANT& value : m_values) {
            VariantClear(&value);
        }
    }
    ArgumentList(const ArgumentList&) = delete;
    ArgumentList& operator=(const ArgumentList&) = delete;

    VARIANT* Data() { return m_values.data(); }
    VARIANT& operator[](size_t index) { return m_values[index]; }

private:
    std::vector<VARIANT> m_values;
};

}  // namespace

AutomationError ErrorFromHresult(HRESULT hr, EXCEPINFO* exception) {
    int32_t number = static_cast<int32_t>(hr);
    std::string description;
    if (exception) {
        if (hr == DISP_E_EXCEPTION && exception->pfnDeferredFillIn) {
            exception->pfnDeferredFillIn(exception);
        }
        // The record's texts are ours now, freed whatever happens below.
        const EXCEPINFO record = std::exchange(*exception, EXCEPINFO{});
        const UniqueBstr source(record.bstrSource);
        const UniqueBstr text(record.bstrDescription);
        const UniqueBstr helpFile(record.bstrHelpFile);
        if (hr == DISP_E_EXCEPTION) {
            if (record.scode != 0) {
                number = static_cast<int32_t>(record.scode);
            }
            if (text) {
                description = Narrow(std::wstring_view(text.get(), SysStringLen(text.get())));
            }
        }
    }
    // An object that raised an error without saying why still gets the system's words for
    // its number, so that the second line of the error text is never blank by accident.
    if (description.empty()) {
        description = SystemErrorDescription(static_cast<DWORD>(number));
    }
    return AutomationError(number, description);
}

ComApartment::ComApartment()
    : m_initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
    if (m_initialised) {
        CoUninitialize();
    }
}

Variant::Variant(std::wstring_view text) {
    VariantInit(&m_value);
    m_value.bstrVal = AllocText(text);
    m_value.vt = VT_BSTR;
}

std::wstring Variant::ToText() {
    const HRESULT hr = VariantChangeType(&m_value, &m_value, 0, VT_BSTR);
    if (FAILED(hr)) {
        throw ErrorFromHresult(hr);
    }
    return std::wstring(m_value.bstrVal, SysStringLen(m_value.bstrVal));
}

AutomationObject AutomationObject::Create(std::wstring_view progId) {
    const std::wstring name(progId);
    CLSID classId{};
    HRESULT hr = CLSIDFromProgID(name.c_str(), &classId);
    if (FAILED(hr)) {
        throw ErrorFromHresult(hr);
    }
    IDispatch* object = nullptr;
    hr = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                          IID_IDispatch, reinterpret_cast<void**>(&object));
    if (FAILED(hr)) {
        throw ErrorFromHresult(hr);
    }
    if (!object) {
        throw ErrorFromHresult(E_POINTER);
    }
    return AutomationObject(object);
}

AutomationObject AutomationObject::FromResult(Variant& result) {
    const HRESULT hr = VariantChangeType(result.Get(), result.Get(), 0, VT_DISPATCH);
    if (FAILED(hr)) {
        throw ErrorFromHresult(hr);
    }
    IDispatch* object = result.Get()->pdispVal;
    if (!object) {
        // Nothing: a script would stop here with "object required".
        throw ErrorFromHresult(E_POINTER);
    }
    object->AddRef();
    return AutomationObject(object);
}

DISPID AutomationObject::MemberId(std::wstring_view member) {
    std::wstring name(member);
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = m_object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
        throw ErrorFromHresult(hr);
    }
    return id;
}

void AutomationObject::Invoke(std::wstring_view member, WORD kind, DISPPARAMS& parameters,
                              VARIANT* result) {
    const DISPID id = MemberId(member);
    EXCEPINFO exception{};
    UINT badArgument = 0;
    const HRESULT hr = m_object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
                                        result, &exception, &badArgument);
    if (FAILED(hr)) {
        throw ErrorFromHresult(hr, &exception);
    }
}

void AutomationObject::Call(std::wstring_view member,
                            std::initializer_list<std::wstring_view> arguments, Variant* result) {
    // Invoke takes the arguments last to first.
    ArgumentList values(arguments.size());
    size_t index = arguments.size();
    for (const std::wstring_view text : arguments) {
        --index;
        values[index].bstrVal = AllocText(text);
        values[index].vt = VT_BSTR;
    }
    DISPPARAMS parameters{values.Data(), nullptr, static_cast<UINT>(arguments.size()), 0};
    Invoke(member, DISPATCH_METHOD, parameters, result ? result->Get() : nullptr);
}

std::wstring AutomationObject::GetText(std::wstring_view member) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Variant value;
    Invoke(member, DISPATCH_PROPERTYGET, none, value.Get());
    return value.ToText();
}

void AutomationObject::PutText(std::wstring_view member, std::wstring_view value) {
    Variant text(value);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{text.Get(), &named, 1, 1};
    Invoke(member, DISPATCH_PROPERTYPUT, parameters, nullptr);
}

}  // namespace pendrel
