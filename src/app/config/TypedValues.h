#pragma once

// What a typed value must be, by the kind of value it is, wherever it is typed (the connection panes, the
// knowledge sheets): a web address, a word or a path that the engine gets as one operand of its command
// line. Each refusal names the field by `subject` ("The host", "Address"); none when the value may be
// used. A blank value passes: whether a field may be left empty is each form's own rule.

#include <QString>

#include <optional>

namespace quenmar::typed_values {

// An http or https address, read strictly as the engine will read it, that names a host.
bool isWebAddress(const QString& text);

// A line break of any kind, which would end a value early wherever it is read line by line.
bool hasLineBreak(const QString& text);
// A mark that changes the direction of the text around it: what a person reads would not be what is sent.
bool hasDirectionMark(const QString& text);

// A web address as it will be sent (the caller trims it by its form's rule; a line break left in it makes
// it no address): no user name or password (the refusal says to use `instead`), then
// http or https with a host; `example` ends the sentence of a malformed one.
std::optional<QString> webAddressProblem(const QString& subject, const QString& text, const QString& instead,
                                         const QString& example);

// A word (a host, a database, a user name, a context): it may not begin with "-" (the engine would read an
// option), hold a line break or a direction mark, or be a URL carrying a user name or password (pasted
// into a host, its password would go on the command line; the refusal says to use `instead`).
std::optional<QString> wordProblem(const QString& subject, const QString& text, const QString& instead);

// A path (a CA file, a certificate, a key, a kubeconfig), as the engine gets it on its command line: it may
// not begin with "-", hold a line break, another control character or a direction mark, or be an address
// ("https://…", "file:///…", "user:password@host/…"), whose password would go on the command line,
// readable by every local user. The refusal never repeats the value.
std::optional<QString> pathProblem(const QString& subject, const QString& text);

}  // namespace quenmar::typed_values
