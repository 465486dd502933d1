#pragma once

#include <optional>

#include <QString>

namespace ostrim {

class PreferenceStore;

// A plain note, beside the credential store, of whether this client has put a session there,
// so that a start with nothing stored never opens the credential store (its client libraries
// are the heaviest part of a signed-out start). It holds no secret. None: not known, as in a
// settings file written before the note existed; the credential store is then read as ever.
class SessionMarker {
public:
    virtual ~SessionMarker() = default;
    virtual std::optional<bool> stored() = 0;
    // May throw when the note cannot be written.
    virtual void setStored(bool stored) = 0;
};

class MemorySessionMarker : public SessionMarker {
public:
    std::optional<bool> stored() override { return value; }
    void setStored(bool stored) override { value = stored; }

    std::optional<bool> value;
};

// The note in the application's preference store, opened on demand (the store a test
// installs later is the one used). A store that had no file at all when it was opened
// counts as noted none: nothing was ever stored by this client.
class PreferenceSessionMarker : public SessionMarker {
public:
    static inline const QString key = QStringLiteral("stored_session");

    std::optional<bool> stored() override;
    void setStored(bool stored) override;
};

} // namespace ostrim
