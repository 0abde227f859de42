#pragma once

#include "Pacing.h"

#include <vector>

// Where one ask's values go in a test: every value stored, in order.
class StoredValues : public ValueSink {
public:
    void storeValue(qint32 value) override { m_values.push_back(value); }
    bool valueReceived() const override { return !m_values.empty(); }
    const std::vector<qint32>& values() const { return m_values; }

private:
    std::vector<qint32> m_values;
};
