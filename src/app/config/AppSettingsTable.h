#pragma once

// The switches of the configuration record, each declared once: its stored key, its environment variable
// and how that variable counts, its default, the record's member holding it, whether the store writes it,
// and the control that shows it with its title and help. The store's load, save and locks and the
// settings window's controls, locks and bindings are made from these rows; a new switch is one row here
// (and its member in the record) plus its use.
//
// Adding a setting (a switch of the General tab):
//
// Settings are declared once in app/config/AppSettingsTable.cpp: a `SwitchSetting` row per switch kept in the
// configuration record, a `ValueSetting` row (key, variables, control, copy) for the other General-tab
// settings. For a switch (like `sendsSurroundingText`):
//
// 1. app/config/AppConfiguration.h: the field with its default.
// 2. app/config/AppSettingsTable.cpp: its `SwitchSetting` row in `switchSettings()`, in the General tab's
//    order: key, member, default, source (`storedFirst`, or `variableFirst` when a yes/no word in the
//    variable decides and locks it), variable, control (the widget's object name), place (`connection`
//    switches reset with the endpoint on fallback), title and help; `heldWhileTesting = false` for a switch a
//    running connection test leaves usable. Load, save, locks, watched keys, fallback and the window's
//    control follow.
// 3. Whoever reads it: the runners through `configuration()`, or the delegate's `applyConfiguration`
//    (AppDelegate.cpp) for what must change at once.
// 4. Tests: SettingsSwitchesTest and the General tab's ui tests go over every row by themselves; add its key
//    to the watched-key and saved-key lists in AppConfigurationStoreTest and to the keys a save writes in
//    StoredSettingsTest (which otherwise reads stores written by earlier versions unchanged).
//
// Other General-tab settings keep their own load and save in AppConfigurationStore (their rules do not fit a
// row); their `ValueSetting` row gives their lock, what Save keeps while an administrator forces them, their
// title and the checks that set a loaded value aside for its default (`fallsBackOn`).
//
// A preference that lives outside the record (like `PlainAgentStreamSettings`) has a small class in
// app/config with its key; SettingsLoadSave.cpp loads it with its lock (`forcedOr`) and writes it in `save`,
// and its key goes in `Key::managed()`.

#include "app/config/AppConfiguration.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

namespace quenmar {

// Where a switch's value comes from first.
enum class SwitchSource {
    // The user's stored value, then what `fromVariable` makes of the variable when it is set, then the
    // default. Only an administrator's forced value locks it.
    storedFirst,
    // The variable when it holds a recognised boolean, which locks the switch as a forced value does; then
    // the user's stored value, then the default.
    variableFirst,
};

// The group of the General tab a switch's control stands in, in the table's order. A connection switch
// belongs to the endpoint: a configuration that falls back to the defaults resets it with the endpoint,
// and keeps every other switch.
enum class SwitchPlace { connection, behaviour };

struct SwitchSetting {
    QString key;
    bool AppConfiguration::*member;
    bool defaultValue;
    SwitchSource source;
    QString variable{};  // empty: none
    // How a storedFirst switch reads its variable when the variable is set.
    bool (*fromVariable)(const QString& text) = nullptr;
    // Another key whose forced value locks the control too (empty: none).
    QString lockedWith{};
    // False for a switch the settings window writes itself, which other saves must leave alone.
    bool savedByStore = true;
    // The object name of the control showing it, its title and its help (the tooltip; empty: none).
    QString control{};
    SwitchPlace place = SwitchPlace::behaviour;
    QString title{};
    QString help{};
    // Whether the control is held with the rest of the form while a connection test runs.
    bool heldWhileTesting = true;
    // The checks whose failure sets the loaded value aside for its provider's default (see
    // `AppConfiguration::validatedSettingAside`).
    QList<AppConfigurationError::Case> fallsBackOn{};
};

// A setting of the record that is no switch. How it loads, saves and is checked keeps rules of its own in
// the store and the settings window (a provider's defaults, an endpoint's consent, two keys for the
// temperature); what is declared here is where it is stored, what the environment calls it, which control
// shows it and what an administrator's forced value holds.
struct ValueSetting {
    QString key;
    QStringList variables{};  // in the order they are read; empty: none
    // The object name of the control showing it, which a forced value of `key` locks.
    QString control{};
    // Further keys whose forced value keeps the stored value over what the window holds.
    QStringList keptWith{};
    // Copies the setting from one record into another.
    void (*copy)(const AppConfiguration& from, AppConfiguration& to) = nullptr;
    // What the person calls it: the title of its control.
    QString title{};
    // The checks whose failure sets the loaded value aside for its provider's default, tried in the
    // table's order (see `AppConfiguration::validatedSettingAside`).
    QList<AppConfigurationError::Case> fallsBackOn{};
};

// A setting of either table, for the rules that treat values and switches alike (settling a loaded
// configuration, telling which stored values gave way): its key, the checks whose failure sets it aside,
// and how its value is copied from one record into another.
struct TableSetting {
    QString key;
    QList<AppConfigurationError::Case> fallsBackOn;
    void (*copyValue)(const AppConfiguration& from, AppConfiguration& to) = nullptr;  // a value's
    bool AppConfiguration::*member = nullptr;                                         // a switch's

    void copy(const AppConfiguration& from, AppConfiguration& to) const;
    bool judges(const AppConfigurationError& error) const { return fallsBackOn.contains(error.kind()); }
};

// Every switch, in the order the General tab shows them within each place.
std::span<const SwitchSetting> switchSettings();
// The row of a stored key; null for a key no switch has.
const SwitchSetting* switchSetting(const QString& key);
// The General tab's settings that are no switches.
std::span<const ValueSetting> valueSettings();
// The row of a stored key; null for a key no such setting has.
const ValueSetting* valueSetting(const QString& key);
// Every setting of both tables: the values in their order, then the switches in theirs.
std::span<const TableSetting> everySetting();
// The title of the setting stored under `key`, switch or not; empty for a key no row has.
QString settingTitle(const QString& key);

}  // namespace quenmar
