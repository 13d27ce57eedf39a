#pragma once

// Text encodings of the server protocol: Base64 (RFC 4648, standard
// alphabet, "=" padding, no line breaks) and random codes drawn from digits
// and upper-case letters without "I" and "O" (the to-do items use them as
// identifiers). Free functions without state, safe from any thread.

#include <QByteArray>
#include <QString>

// Base64 of the bytes in [begin, end); the empty text for an empty range.
QByteArray base64Encode(const unsigned char *begin, const unsigned char *end);
QByteArray base64Encode(const QByteArray &data);

// The 34 characters a random code is made of, in this order.
extern const char kRandomCodeAlphabet[];

// n characters, each chosen independently and uniformly from the alphabet;
// the empty text for n <= 0.
QString randomCode(int n);
