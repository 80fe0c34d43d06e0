#pragma once
// What localisation needs of the screens' widgets. The UI widgets implement
// these (or the screens adapt them); tests use small recording forms.
#include <cstddef>
#include <string>

// A text element.
class ITextLabel {
public:
    virtual ~ITextLabel() = default;
    virtual void SetText(const std::string& text) = 0;
};

// A drop-down list: its option texts and the chosen option.
class IDropdown {
public:
    virtual ~IDropdown() = default;
    virtual std::size_t OptionCount() const = 0;
    virtual std::string OptionText(std::size_t index) const = 0;
    virtual void SetOptionText(std::size_t index, const std::string& text) = 0;
    virtual int Value() const = 0;
    virtual void SetValue(int value) = 0;
};

// A scene object that can be shown or hidden.
class IShowable {
public:
    virtual ~IShowable() = default;
    virtual void SetActive(bool active) = 0;
};
