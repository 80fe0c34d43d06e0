#pragma once
// Interface texts in the player's language, from the content database's
// text table. The static part keeps the running client's map of key to text
// for the selected language and translates keys for code; an instance sits
// on one text element or drop-down of a screen and translates it when it is
// enabled and whenever the language changes.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/localisation/ELanguage.h"
#include "app/localisation/LocalizedWidgets.h"
#include "engine/core/Event.h"

namespace Oradun::Engine::Services {
class ClientServices;
}
namespace MMO::DbProxy::StaticData {
class Data;
}

class LocalizedText {
public:
    // The running client's localisation state (the system's statics).
    struct Shared {
        explicit Shared(Oradun::Engine::Services::ClientServices& services);
        Oradun::Engine::Services::ClientServices& services;
        const MMO::DbProxy::StaticData::Data* db;  // the process-wide content unless a test gives its own
        std::unordered_map<std::string, std::string> s_arDb;
        ELanguage s_eCurrLanguage = ELanguage::NOT_INITED;
        ELanguage s_eSelectedLanguage = ELanguage::EN;
        Oradun::Engine::Event<> s_onLanguageChanged{"LocalizedText.s_onLanguageChanged listener"};
        int builds = 0;  // how often the map was built, for diagnostics
    };
    static Shared& State();

    // The selected language.
    static ELanguage Language();
    // The translation of key for the selected language, or key itself.
    static std::string GetText(std::string_view key);
    // Selects language (a language without texts falls back to EN), stores it
    // as "language" and saves, then tells every enabled element.
    static void SelectLanguage(ELanguage language);
    // Builds the map for the selected language unless it is built already.
    static void Init();
    static Oradun::Engine::Event<>& OnLanguageChanged();

    // The element's parts; either may be absent.
    std::string m_strKey;
    std::vector<std::string> m_arDDOptions;  // a drop-down's option texts as the scene gave them
    ITextLabel* m_text = nullptr;
    IDropdown* m_dropdown = nullptr;

    LocalizedText() = default;
    LocalizedText(std::string key, ITextLabel* text, IDropdown* dropdown = nullptr);
    // Its subscription refers to it: it stays where it was made.
    LocalizedText(const LocalizedText&) = delete;
    LocalizedText& operator=(const LocalizedText&) = delete;

    // Translates now and on every language change until OnDisable.
    void OnEnable();
    void OnDisable();
    // Sets the element's texts from the current map; a key the map lacks
    // leaves the element as it is.
    void Translate();

private:
    bool m_ddOptionsTaken = false;
    Oradun::Engine::Subscription m_onChanged;
};
