/*
 * Gives the localisation tests a known set of texts and widgets that remember what they were told.
 * The fixture's constructor fills the text table and then points LocalizedText's state at it, so
 * GetText and the elements answer from these rows instead of the built-in ones. Tests then switch
 * languages and compare the widgets' public fields.
 */
#pragma once
// A client over a small text table of our own, and recording widgets.
#include <memory>
#include <string>
#include <vector>

#include "app/localisation/LocalizedText.h"
#include "database/Data.h"
#include "database/Variant.h"
#include "tests/support/services/TestClient.h"

namespace Tests {

class RecordingLabel : public ITextLabel {
public:
    // The default "scene" is not a text of the table, so a label that was never translated can be
    // recognised.
    explicit RecordingLabel(std::string text = "scene") : text(std::move(text)) {}
    void SetText(const std::string& t) override {
        text = t;
        ++sets;
    }
    std::string text;
    int sets = 0;
};

class RecordingDropdown : public IDropdown {
public:
    explicit RecordingDropdown(std::vector<std::string> options, int value = 0)
        : options(std::move(options)), value(value) {}
    std::size_t OptionCount() const override { return options.size(); }
    // at() throws std::out_of_range for a wrong index instead of reading outside the vector.
    std::string OptionText(std::size_t i) const override { return options.at(i); }
    void SetOptionText(std::size_t i, const std::string& t) override { options.at(i) = t; }
    int Value() const override { return value; }
    // A call that repeats the current value is recorded too, since translating a drop-down steps
    // its value and sets it back. The constructor's value is not in the list.
    void SetValue(int v) override {
        value = v;
        values.push_back(v);
    }
    std::vector<std::string> options;
    int value;
    std::vector<int> values;  // every value set, in order
};

class RecordingShowable : public IShowable {
public:
    void SetActive(bool a) override { active = a; }
    bool active = true;
};

class LocalisationTest : public ::testing::Test {
protected:
    LocalisationTest() {
        namespace SD = MMO::DbProxy::StaticData;
        // A null en or ru leaves that column unset, as in row 6, which has no Russian text.
        auto add = [&](int id, const char* key, const char* en, const char* ru) {
            auto row = std::make_shared<SD::text>();
            row->id = Zoz2Od::MakeInt(id);
            row->key = Zoz2Od::MakeString(key);
            if (en) row->en = Zoz2Od::MakeString(en);
            if (ru) row->ru = Zoz2Od::MakeString(ru);
            db.text->Add(id, row);
        };
        add(1, "play", "Play", "Играть");
        add(2, "quit", "Quit", "Выход");
        add(3, "low", "Low", "Низко");
        add(4, "high", "High", "Высоко");
        add(5, "quality", "Quality", "Качество");
        add(6, "only_en", "English only", nullptr);
        // The state keeps only the address of db, which is why db has to outlive the client.
        LocalizedText::State().db = &db;
    }

    MMO::DbProxy::StaticData::Data db;
    TestClient client;  // made after db, gone before it

    int Builds() { return LocalizedText::State().builds; }
};

}  // namespace Tests
