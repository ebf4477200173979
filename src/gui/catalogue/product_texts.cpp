/*
 * Finds the texts of a product that exceed kMaxTextLength and, separately, shortens them.
 * longTexts only reads: it compares the edited record with the stored one, so each finding also
 * tells whether that long text was already there unchanged. cutLongTexts changes the record in
 * place, so findings must be gathered before it runs.
 */
#include "gui/catalogue/product_texts.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/exchange/xlsx_text.h"

namespace {

const VariantRecord *storedVariant(const std::optional<ProductRecord> &stored, qint64 id)
{
    // Id 0 is a variant not stored yet; the null result makes its long texts count as new.
    if (!stored || id == 0)
        return nullptr;
    for (const VariantRecord &v : stored->variants) {
        if (v.id == id)
            return &v;
    }
    return nullptr;
}

class Collector {
public:
    void check(const QString &label, const QString &text, const QString *storedText)
    {
        // A text of exactly kMaxTextLength passes. Without a stored counterpart the flag is false.
        if (text.size() > kMaxTextLength)
            m_found.append({ label, text.size(), storedText && *storedText == text });
    }
    QList<LongText> found() && { return std::move(m_found); }

private:
    QList<LongText> m_found;
};

} // namespace

QList<LongText> longTexts(const ProductRecord &record, const std::optional<ProductRecord> &stored,
    const QList<CustomFieldRow> &fields)
{
    Collector c;
    c.check(texts::product::title(), record.title, stored ? &stored->title : nullptr);
    c.check(texts::product::author(), record.author, stored ? &stored->author : nullptr);
    c.check(texts::product::publisher(), record.publisher, stored ? &stored->publisher : nullptr);
    for (const VariantRecord &v : record.variants) {
        const VariantRecord *old = storedVariant(stored, v.id);
        c.check(texts::product::variantName(), v.name, old ? &old->name : nullptr);
        c.check(texts::product::barcode(), v.barcode, old ? &old->barcode : nullptr);
        c.check(texts::product::sku(), v.sku, old ? &old->sku : nullptr);
    }
    for (const CustomFieldRow &field : fields) {
        const QString value = record.custom.value(field.id);
        // A named copy, since check takes a pointer; a field with no stored value compares as
        // empty.
        const QString old = stored ? stored->custom.value(field.id) : QString();
        c.check(field.name, value, stored ? &old : nullptr);
    }
    return std::move(c).found();
}

void cutLongTexts(ProductRecord &record)
{
    for (QString *text : { &record.title, &record.author, &record.publisher })
        *text = cutText(*text, kMaxTextLength);
    for (VariantRecord &v : record.variants) {
        for (QString *text : { &v.name, &v.barcode, &v.sku })
            *text = cutText(*text, kMaxTextLength);
    }
    // Goes through the values themselves, so no field list is needed, unlike in longTexts.
    for (QString &value : record.custom)
        value = cutText(value, kMaxTextLength);
}
