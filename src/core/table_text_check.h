// Text the talkgroup and bank tables cannot hold. Their text is Windows-1252: a character outside it
// would be stored as "?", so callers refuse such text before anything is written and say which
// field holds it.
#pragma once

#include <QString>

namespace qv::core {

// The first character of `text` that Windows-1252 has no byte for, or an empty string when every
// character fits. A character outside the Basic Multilingual Plane comes back whole (two UTF-16 units).
QString firstUnstorableCharacter(const QString& text);

// One sentence for the user: which field holds what character, and why it cannot be stored.
QString unstorableTextMessage(const QString& field, const QString& character);

// firstUnstorableCharacter() and unstorableTextMessage() in one: empty when `text` fits.
QString checkStorableText(const QString& field, const QString& text);

} // namespace qv::core
