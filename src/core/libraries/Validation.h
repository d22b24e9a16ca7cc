#pragma once
// The checks a screen model, a comm device and its variables must pass before
// the management dialogs accept them. Each returns the first failure with the
// message the dialog shows, in the dialog's order.
#include "core/Result.h"
#include "core/libraries/Records.h"

#include <string>

namespace grix {

// Where the dialog puts the focus after a failure.
enum class ValidationField {
    None,
    Name,
    Start,
    End,
    Encoding,
    Lower,
    Upper,
    Keys,
    Variables,
};

struct ValidationFailure {
    std::string message; // UTF-8, exactly as shown
    ValidationField field = ValidationField::None;
};

// Empty optional-like result: ok() when the record passes.
class Validation {
public:
    Validation() = default;
    Validation(std::string message, ValidationField field) : failure_{std::move(message), field}, failed_(true) {}
    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string &message() const { return failure_.message; }
    ValidationField field() const { return failure_.field; }
    Status status() const { return ok() ? Status::success() : Status::failure(failure_.message); }

private:
    ValidationFailure failure_;
    bool failed_ = false;
};

// Screen-model dialog: name, download window, the "∧"/"∨" keys, key styles.
Validation validateScreenModel(const ScreenModel &model);

// The variable dialogs work on the texts of their fields (addresses and
// values in decimal, the encoding address in hex); an empty address is a
// failure of its own.
struct VariableFields {
    bool isByte = true;
    std::string name; // GBK
    std::string start;
    std::string end;
    std::string encoding;
    bool multiSelect = false;
    int unitBytes = 1;
    std::string lower;
    std::string upper;
};
Validation validateVariableFields(const VariableFields &fields);
VariableFields variableFields(const DeviceVariable &variable);
Validation validateDeviceVariable(const DeviceVariable &variable);

// Comm-device dialog: name, then a read/write bit variable, then a read/write
// byte variable. The variables themselves are checked by validateDeviceVariable.
Validation validateCommDevice(const CommDevice &device);

// Limits that the dialogs' input filters enforce (sizes, spacing, counts,
// name lengths, radix, unit size). A record that breaks one of them cannot
// have come from the dialogs; the message names the field.
Validation checkScreenModelLimits(const ScreenModel &model);
Validation checkCommDeviceLimits(const CommDevice &device);

} // namespace grix
