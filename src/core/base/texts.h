/*
 * Supplies the Russian wording of the interface through small inline functions grouped in nested
 * namespaces by screen or topic. Plain keys return a literal; keys with parameters put names,
 * numbers or the detail of a failure into a sentence. Lists of CodeText pair a stored code with
 * its shown text, and detail::labelFor does the lookup behind the label functions. Several
 * namespaces, errors, pos and exchange among them, are opened more than once, so one topic's keys
 * can stand far apart. The state kept between calls is a few constant tables, built at first use
 * and not changed afterwards.
 */
#pragma once

// Every text the interface shows, in one place. Each key is a function, so a mistyped key is a compile
// error rather than an empty label at run time; QStringLiteral keeps each call free of allocation.
//
// Keys that are C++ keywords carry a trailing underscore: common::delete_, common::continue_,
// product::new_, auth::register_, settings::fieldTypes::bool_.
//
// The six sections that translate a stored code (businessTypes, roles, units, writeoff::reasons,
// history::kinds, settings::fieldTypes) also offer entries(), the choices in the order selectors list
// them, and label(code), which shows an unknown code as itself rather than hiding it.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// One line per key keeps the table easy to read against the list of texts; the formatter would spread
// each key over four lines.
// clang-format off

namespace texts {

// One choice of a selector. The code is the value compared with what is stored, character for
// character, so changing it leaves data stored earlier without a match; rewording the text breaks
// no lookup.
struct CodeText {
    QString code;
    QString text;
};
using CodeTexts = QList<CodeText>;

namespace detail {
// Walks the list from the front and returns the text of the first match, which is enough for lists
// this short. Case matters: with the units list "kg" gives "кг", while "KG" matches nothing and
// comes back as "KG". An empty code gives an empty string. Of two entries with one code the later
// would stay unreachable.
inline QString labelFor(const CodeTexts &entries, QStringView code)
{
    for (const CodeText &e : entries) {
        // Compares the stored QString with the view directly, so the lookup needs no temporary
        // string for the code it is given.
        if (e.code == code)
            return e.text;
    }
    // The view does not own its characters. Copying them into a new QString lets the result
    // outlive the buffer the caller's view points into.
    return code.toString();
}
} // namespace detail

// Longer sentences below, such as app::alreadyRunning, spell the name out inside their own
// literals. A change here alone does not reach them.
inline QString appName() { return QStringLiteral("Qelbo"); }

namespace nav {
// These functions share names with namespaces such as texts::stock and texts::pos. That works
// because they sit one level deeper: directly inside texts, one name could not be both a function
// and a namespace.
inline QString stock() { return QStringLiteral("Остатки"); }
inline QString pos() { return QStringLiteral("Касса"); }
inline QString history() { return QStringLiteral("История"); }
inline QString reports() { return QStringLiteral("Отчёты"); }
inline QString settings() { return QStringLiteral("Настройки"); }
inline QString logout() { return QStringLiteral("Выйти"); }
} // namespace nav

namespace auth {
// The service address, asked for once when the build names none.
inline QString serviceAddressTitle() { return QStringLiteral("Сервер учётных записей"); }
inline QString serviceAddressText()
{
    // Neighbouring literals are joined by the compiler into one string with nothing put between
    // them. The space before the closing quote of the first piece is therefore the only gap
    // between the two words, here and in the other texts split over several lines.
    return QStringLiteral("Укажите адрес сервера, через который сотрудники входят в Qelbo. Его сообщает ваш "
                          "поставщик; адрес сохранится для следующих запусков.");
}
inline QString serviceAddress() { return QStringLiteral("Адрес сервера"); }
inline QString login() { return QStringLiteral("Вход"); }
inline QString register_() { return QStringLiteral("Регистрация"); }
inline QString email() { return QStringLiteral("Эл. почта"); }
inline QString password() { return QStringLiteral("Пароль"); }
inline QString shopName() { return QStringLiteral("Название магазина"); }
inline QString businessType() { return QStringLiteral("Тип бизнеса"); }
inline QString displayName() { return QStringLiteral("Ваше имя"); }
// The buttons take a verb ("Войти"), while login() and register_() name the same two actions with
// nouns, as a heading does. The pairs are separate keys, so a change to one form does not touch
// the other.
inline QString submitLogin() { return QStringLiteral("Войти"); }
inline QString submitRegister() { return QStringLiteral("Зарегистрироваться"); }
inline QString toRegister() { return QStringLiteral("Нет аккаунта? Зарегистрироваться"); }
inline QString toLogin() { return QStringLiteral("Уже есть аккаунт? Войти"); }
inline QString offlineNote()
{
    // A promise about the whole program: after the first sign-in the network may be away.
    // signin::offline is the counterpart, telling the user that a later sign-in went through
    // without the server.
    return QStringLiteral("Интернет нужен только для первого входа. Дальше приложение работает без сети.");
}
inline QString serverError()
{
    // Tells of a sign-in that did not happen because the server is away. The same cause with a
    // good outcome, entry without the network, has the separate text signin::offline, so the two
    // must not be swapped.
    return QStringLiteral("Сервер недоступен. Проверьте, что сервер авторизации запущен.");
}
inline QString unexpectedError() { return QStringLiteral("Не удалось войти"); }
// businessTypes::entries() lists four types, while this sentence says that one of them can be
// chosen so far. Opening another type makes the sentence untrue and calls for a change here as
// well.
inline QString onlyBookshop() { return QStringLiteral("Пока доступен только книжный магазин"); }
} // namespace auth

namespace businessTypes {
inline QString bookshop() { return QStringLiteral("Книжный магазин"); }
inline QString retail() { return QStringLiteral("Розница"); }
inline QString wholesale() { return QStringLiteral("Опт"); }
inline QString production() { return QStringLiteral("Производство"); }
// Returns a reference to one list that lives until the program ends, so a caller may keep the
// reference or iterate over it without copying. It is const because selectors and label() read the
// same object.
inline const CodeTexts &entries()
{
    // Built at the first call and reused afterwards; C++ guarantees that two threads arriving
    // together still build it once. As the function is inline, every source file that includes the
    // header shares this one list. The texts are taken over at that moment, so the list would not
    // follow a wording that changed at run time.
    static const CodeTexts list {
        { QStringLiteral("bookshop"), bookshop() },
        { QStringLiteral("retail"), retail() },
        { QStringLiteral("wholesale"), wholesale() },
        { QStringLiteral("production"), production() },
    };
    return list;
}
// A stored "retail" is shown as "Розница". A code this list does not know, for instance one
// written by a newer program, is shown as it stands, so the row still tells the user something.
inline QString label(QStringView code) { return detail::labelFor(entries(), code); }
} // namespace businessTypes

namespace roles {
inline QString owner() { return QStringLiteral("Владелец"); }
inline QString cashier() { return QStringLiteral("Кассир"); }
// The order here is the order of the choices, and the first entry is the owner. Code that picks an
// entry by its index instead of its code would change meaning if the lines were reordered.
inline const CodeTexts &entries()
{
    // A role added here also needs the two messages errors::unknownRole and errors::roleMissing:
    // both name exactly two roles and have one place marker for each.
    static const CodeTexts list {
        { QStringLiteral("owner"), owner() },
        { QStringLiteral("cashier"), cashier() },
    };
    return list;
}
// An unknown role is shown as its raw code and is not refused here. The refusal of a role the
// server sends has its own texts, errors::unknownRole and errors::roleMissing.
inline QString label(QStringView code) { return detail::labelFor(entries(), code); }
} // namespace roles

namespace units {
// Abbreviations do not change with the number before them: "1 шт", "2 шт" and "5 шт" all read
// right. Full Russian words would need a different ending for each of the three, and with it a
// choice made by number.
inline QString pcs() { return QStringLiteral("шт"); }
inline QString kg() { return QStringLiteral("кг"); }
inline QString l() { return QStringLiteral("л"); }
inline QString m() { return QStringLiteral("м"); }
// The codes are Latin and the texts Cyrillic, and some look close: the code "m" is not the text
// "м". stock::lowHint wants the text, so a code has to go through label() before it is handed
// over.
inline const CodeTexts &entries()
{
    // Each line calls the function above for its text, so a unit's wording exists once and the
    // selector cannot drift away from a screen that calls kg() directly.
    static const CodeTexts list {
        { QStringLiteral("pcs"), pcs() },
        { QStringLiteral("kg"), kg() },
        { QStringLiteral("l"), l() },
        { QStringLiteral("m"), m() },
    };
    return list;
}
// For "kg" the result is "кг", the form that stock::lowHint puts after the minimum. A unit code
// outside the list comes back unchanged and would then be printed there as it is.
inline QString label(QStringView code) { return detail::labelFor(entries(), code); }
} // namespace units

namespace common {
inline QString save() { return QStringLiteral("Сохранить"); }
inline QString cancel() { return QStringLiteral("Отмена"); }
inline QString add() { return QStringLiteral("Добавить"); }
inline QString delete_() { return QStringLiteral("Удалить"); }
inline QString search() { return QStringLiteral("Поиск"); }
// Filter selectors embed it lower-cased: label, colon, space, "все".
inline QString all() { return QStringLiteral("Все"); }
inline QString qty() { return QStringLiteral("Кол-во"); }
inline QString price() { return QStringLiteral("Цена"); }
inline QString date() { return QStringLiteral("Дата"); }
inline QString user() { return QStringLiteral("Пользователь"); }
inline QString note() { return QStringLiteral("Примечание"); }
// Accessible names of the two dates of a range.
inline QString from() { return QStringLiteral("С"); }
// Together with from() it names the two ends of a date range. Read aloud on its own each is one
// short preposition, so the pair makes sense only when both ends are labelled in order.
inline QString to() { return QStringLiteral("По"); }
// A visible dash for a value that is absent. An empty string in its place could not be told from a
// field that failed to load.
inline QString none() { return QStringLiteral("—"); }
inline QString yes() { return QStringLiteral("Да"); }
inline QString no() { return QStringLiteral("Нет"); }
inline QString close() { return QStringLiteral("Закрыть"); }
inline QString attention() { return QStringLiteral("Внимание"); }
// Matches the closing question of warnings such as pos::negativeWarn, which ends in "Продолжить?".
// If the question is reworded, the button that answers it should still read as an answer.
inline QString continue_() { return QStringLiteral("Продолжить"); }
inline QString nothingFound() { return QStringLiteral("Ничего не найдено"); }
} // namespace common

namespace product {
inline QString new_() { return QStringLiteral("Новый товар"); }
inline QString edit() { return QStringLiteral("Редактирование товара"); }
inline QString title() { return QStringLiteral("Название"); }
inline QString author() { return QStringLiteral("Автор"); }
inline QString publisher() { return QStringLiteral("Издательство"); }
inline QString category() { return QStringLiteral("Категория"); }
inline QString newCategory() { return QStringLiteral("Новая категория"); }
inline QString unit() { return QStringLiteral("Ед. изм."); }
inline QString minStock() { return QStringLiteral("Мин. остаток"); }
inline QString variants() { return QStringLiteral("Варианты"); }
inline QString variantsHint()
{
    // The literal starts on a line of its own purely for width; QStringLiteral takes one literal,
    // or several standing side by side, but not an expression joined at run time.
    return QStringLiteral(
        "Например: твёрдая и мягкая обложка. У каждого варианта свой штрихкод, цены и остаток.");
}
inline QString variantName() { return QStringLiteral("Вариант"); }
inline QString defaultVariant() { return QStringLiteral("Основной"); }
inline QString sku() { return QStringLiteral("Артикул"); }
// States the rule for filling the field: the shop's own code is meant for goods without a barcode.
// The two are separate fields, and an empty one is therefore ordinary.
inline QString skuHint() { return QStringLiteral("Свой код магазина, если нет штрихкода"); }
inline QString barcode() { return QStringLiteral("Штрихкод"); }
inline QString purchasePrice() { return QStringLiteral("Закупочная цена"); }
inline QString salePrice() { return QStringLiteral("Цена продажи"); }
// The cart line embeds it lower-cased.
inline QString stock() { return QStringLiteral("Остаток"); }
inline QString addVariant() { return QStringLiteral("Добавить вариант"); }
inline QString archive() { return QStringLiteral("В архив"); }
// Says where the clash is: the barcode belongs to a different product. alreadyExists() reports a
// barcode that exists without saying whose it is, so it fits where the owner of the code is not
// known or not to be claimed.
inline QString duplicateBarcode() { return QStringLiteral("Такой штрихкод уже есть у другого товара"); }
inline QString alreadyExists() { return QStringLiteral("Этот штрихкод уже есть"); }
inline QString titleRequired() { return QStringLiteral("Введите название"); }
inline QString created() { return QStringLiteral("Товар добавлен"); }
inline QString saved() { return QStringLiteral("Сохранено"); }
// Same wording as stock::newProduct(), under a separate key. A change to the text here leaves the
// button of the stock list as it was, and the other way round.
inline QString create() { return QStringLiteral("Добавить товар"); }
inline QString openingQty() { return QStringLiteral("Количество"); }
inline QString more() { return QStringLiteral("Дополнительно"); }
inline QString recent() { return QStringLiteral("Последние движения"); }
inline QString receive() { return QStringLiteral("Принять"); }
inline QString writeOff() { return QStringLiteral("Списать"); }
inline QString scanHint() { return QStringLiteral("Сканируйте или введите штрихкод"); }
} // namespace product

namespace stock {
inline QString newProduct() { return QStringLiteral("Добавить товар"); }
inline QString filters() { return QStringLiteral("Фильтры"); }
inline QString searchHint() { return QStringLiteral("Поиск: название, автор, штрихкод"); }
// The count comes after a colon, so the words need no agreement with it: 1 gives "Заканчивается:
// 1" and 25 gives "Заканчивается: 25". QString::number writes bare digits without grouping, so
// 1200 appears as "1200".
inline QString lowChip(qint64 count) { return QStringLiteral("Заканчивается: ") + QString::number(count); }
inline QString low() { return QStringLiteral("Мало"); }
// minimum is already in the quantity format, unit is the unit's display text ("кг", not "kg").
inline QString lowHint(const QString &minimum, const QString &unit)
{
    // A minimum of "5" with the unit "шт" gives "Мало · минимум 5 шт". The pieces are joined as
    // they are, so a raw code such as "pcs" would be shown to the user, and an empty unit would
    // leave a space at the end.
    return QStringLiteral("Мало · минимум ") + minimum + QLatin1Char(' ') + unit;
}
inline QString empty()
{
    return QStringLiteral("Товаров пока нет. Добавьте первый или импортируйте из файла.");
}
inline QString lowAlertTitle() { return QStringLiteral("Заканчиваются товары"); }
inline QString lowAlertText(qint64 count)
{
    // The shortened "поз." reads the same after any number, so 1, 3 and 25 need no choice between
    // plural forms. For 3 the result is "3 поз. ниже минимального остатка". Spelling the word out
    // would bring that choice back.
    return QString::number(count) + QStringLiteral(" поз. ниже минимального остатка");
}
inline QString showLow() { return QStringLiteral("Показать"); }
} // namespace stock

namespace pos {
inline QString scanHint() { return QStringLiteral("Отсканируйте штрихкод или найдите товар"); }
inline QString addDiscount() { return QStringLiteral("Скидка"); }
inline QString removeDiscount() { return QStringLiteral("Убрать скидку"); }
inline QString items(qint64 count) { return QStringLiteral("Позиций: ") + QString::number(count); }
inline QString emptyCart() { return QStringLiteral("Чек пуст"); }
inline QString lineDiscount() { return QStringLiteral("Скидка на позицию"); }
inline QString lineDiscountHint() { return QStringLiteral("Скидка на эту позицию"); }
inline QString receiptDiscount() { return QStringLiteral("Скидка на чек"); }
inline QString discountTotal() { return QStringLiteral("Скидка"); }
inline QString subtotal() { return QStringLiteral("Сумма"); }
inline QString complete() { return QStringLiteral("Провести продажу"); }
inline QString done() { return QStringLiteral("Продажа проведена"); }
inline QString notFound() { return QStringLiteral("Товар не найден"); }
inline QString negativeWarn()
{
    // Explains the consequence before asking: the sale is allowed and the stock goes below zero.
    // It is a question, so the screen has to offer a way to refuse, unlike the plain refusals in
    // the errors namespaces.
    return QStringLiteral("Остатка не хватает. Остаток уйдёт в минус. Продолжить?");
}
inline QString discountUnit() { return QStringLiteral("Скидка в % или ₽"); }
inline QString percent() { return QStringLiteral("%"); }
// The sign alone, not an amount. Together with percent() it forms the two units of a discount that
// discountUnit() describes, so the description names both signs and must change with them.
inline QString amount() { return QStringLiteral("₽"); }
inline QString quickAddTitle() { return QStringLiteral("Новый товар"); }
inline QString quickAddText()
{
    // Tells the cashier that the rest can be filled in later, so the form it stands in must not
    // demand more than the main fields. Asking for more there would contradict this text.
    return QStringLiteral("Этого штрихкода ещё нет. Заполните главное, остальное можно добавить позже.");
}
inline QString quickAddSubmit() { return QStringLiteral("Добавить в чек"); }
inline QString quickAdded() { return QStringLiteral("Товар создан и добавлен в чек"); }
} // namespace pos

namespace receipt {
inline QString title() { return QStringLiteral("Приход товара"); }
inline QString supplier() { return QStringLiteral("Поставщик"); }
inline QString noSupplier() { return QStringLiteral("Без поставщика"); }
inline QString newSupplier() { return QStringLiteral("Новый поставщик"); }
inline QString post() { return QStringLiteral("Провести приход"); }
inline QString open() { return QStringLiteral("Приход"); }
inline QString quickAddSubmit() { return QStringLiteral("Добавить в приход"); }
inline QString details() { return QStringLiteral("Поставщик и примечание"); }
inline QString empty() { return QStringLiteral("Сканируйте книги из поставки, они появятся здесь"); }
inline QString done() { return QStringLiteral("Приход проведён"); }
} // namespace receipt

namespace writeoff {
inline QString reason() { return QStringLiteral("Причина"); }
// Quotes the reason "Другое" inside the literal instead of calling reasons::other(). Renaming that
// reason needs the same change here, or the message names a choice the user cannot find in the
// list.
inline QString noteRequired() { return QStringLiteral("Для причины «Другое» нужно примечание"); }
inline QString done() { return QStringLiteral("Списано"); }

namespace reasons {
inline QString damaged() { return QStringLiteral("Повреждён"); }
inline QString lost() { return QStringLiteral("Утерян"); }
// Here "count" means a stocktake, not a number of things. Its code stands in the list beside
// damage and loss, so stock corrected after counting is reported under a reason of its own.
inline QString count() { return QStringLiteral("Корректировка по инвентаризации"); }
inline QString other() { return QStringLiteral("Другое"); }
// Order matters to the user: the catch-all "Другое" stands last. Since noteRequired() ties a note
// to that choice, code that looks for it should compare the code "other" and not the position.
inline const CodeTexts &entries()
{
    // The four codes are stored with write-offs. Renaming one, say "lost", would make label() show
    // the bare word "lost" for old records, because they would no longer match any entry.
    static const CodeTexts list {
        { QStringLiteral("damaged"), damaged() },
        { QStringLiteral("lost"), lost() },
        { QStringLiteral("count"), count() },
        { QStringLiteral("other"), other() },
    };
    return list;
}
// Also usable for a report by reason: the code is turned into "Утерян" or its like, and an unknown
// code stays visible, so its sum is not left without a name.
inline QString label(QStringView code) { return detail::labelFor(entries(), code); }
} // namespace reasons
} // namespace writeoff

namespace history {
inline QString title() { return QStringLiteral("История движения"); }
inline QString kind() { return QStringLiteral("Операция"); }
inline QString product() { return QStringLiteral("Товар"); }
inline QString change() { return QStringLiteral("Изменение"); }

namespace kinds {
inline QString receipt() { return QStringLiteral("Приход"); }
inline QString sale() { return QStringLiteral("Продажа"); }
inline QString writeoff() { return QStringLiteral("Списание"); }
// The underscore belongs to the C++ name alone, as return is a keyword. The stored code in the
// list below is plain "return", and that is what a lookup has to use.
inline QString return_() { return QStringLiteral("Возврат"); }
// These kinds name movements of goods. The texts are nouns in the singular, so one wording serves
// both as the value in a row and as a choice in a filter.
inline const CodeTexts &entries()
{
    // A new kind of movement has to be entered here to get a Russian name. Until then its rows are
    // still shown, with the raw code in place of the text.
    static const CodeTexts list {
        { QStringLiteral("receipt"), receipt() },
        { QStringLiteral("sale"), sale() },
        { QStringLiteral("writeoff"), writeoff() },
        { QStringLiteral("return"), return_() },
    };
    return list;
}
// Passing the text instead of the code would seem to work, because an unmatched value is returned
// unchanged. The mistake would therefore show neither as an error nor as an empty cell.
inline QString label(QStringView code) { return detail::labelFor(entries(), code); }
} // namespace kinds
} // namespace history

namespace reports {
inline QString title() { return QStringLiteral("Отчёты"); }
inline QString salesByDay() { return QStringLiteral("Продажи по дням"); }
inline QString topSellers() { return QStringLiteral("Хиты продаж"); }
inline QString stockValue() { return QStringLiteral("Стоимость остатков"); }
inline QString writeoffs() { return QStringLiteral("Списания по причинам"); }
// Genitive plural, "of receipts": it labels a number, as in a heading over a count. It does not
// suit a single receipt, for which payments::receiptNo and slip::saleTitle have their own forms.
inline QString receipts() { return QStringLiteral("Чеков"); }
inline QString revenue() { return QStringLiteral("Выручка"); }
inline QString atPurchase() { return QStringLiteral("По закупке"); }
inline QString atSale() { return QStringLiteral("По продаже"); }
} // namespace reports

// The history and reports screens beyond their basic tables: the revenue chart, the stock turnover
// and the export to a workbook.
namespace reports {
// Adds to the reports namespace opened above. Both blocks form one scope, so a name already used
// in the first cannot be defined again here with the same parameters; title() for the turnover
// table is possible because it sits in the nested namespace.
inline QString revenueChart() { return QStringLiteral("Выручка по дням"); }
inline QString summary() { return QStringLiteral("Сводка"); }
inline QString period() { return QStringLiteral("Период"); }
namespace turnover {
inline QString title() { return QStringLiteral("Обороты"); }
inline QString searchHint() { return QStringLiteral("Поиск: название, штрихкод, артикул"); }
inline QString product() { return QStringLiteral("Товар"); }
// With end() it names the two balances at the edges of the period. The headings between them name
// what changed the stock in the meantime, so the columns read from left to right as a calculation.
inline QString start() { return QStringLiteral("На начало"); }
inline QString received() { return QStringLiteral("Приход"); }
inline QString imported() { return QStringLiteral("Импорт"); }
inline QString sold() { return QStringLiteral("Продано"); }
inline QString writtenOff() { return QStringLiteral("Списано"); }
inline QString end() { return QStringLiteral("На конец"); }
inline QString total() { return QStringLiteral("Итого"); }
// Lower case because it reads as a remark beside something else, unlike the headings around it,
// which begin with a capital letter.
inline QString archived() { return QStringLiteral("в архиве"); }
} // namespace turnover
} // namespace reports

namespace exportFile {
inline QString excel() { return QStringLiteral("Экспорт в Excel"); }
// Written in Qt's form for file filters: a description and then the patterns in brackets. Qt takes
// the patterns from the brackets, so "(*.xlsx)" has to survive any rewording, whereas the words
// before it may change.
inline QString filter() { return QStringLiteral("Книга Excel (*.xlsx)"); }
// File names start with these, then the dates of the range.
inline QString historyStem() { return QStringLiteral("история"); }
inline QString reportsStem() { return QStringLiteral("отчёты"); }
inline QString historySheet() { return QStringLiteral("История"); }
// The name is appended at the end, so its length or its characters cannot disturb the sentence. It
// is shown exactly as given: pass a bare name for a short message or a path for a full one.
inline QString saved(const QString &fileName) { return QStringLiteral("Сохранено в файл ") + fileName; }
} // namespace exportFile

// What failed, with the database's own words as the detail.
namespace errors {
inline QString historyNotLoaded(const QString &detail)
{
    // The ending ": " belongs to the sentence, so the detail must bring no colon of its own. An
    // empty detail would leave the message ending in that colon; errors::unknown() can stand in
    // when nothing is known.
    return QStringLiteral("Не удалось загрузить историю движения: ") + detail;
}
inline QString reportsNotLoaded(const QString &detail)
{
    return QStringLiteral("Не удалось загрузить отчёты: ") + detail;
}
} // namespace errors

namespace settings {
inline QString title() { return QStringLiteral("Настройки"); }
inline QString shop() { return QStringLiteral("Магазин"); }
inline QString categories() { return QStringLiteral("Категории"); }
inline QString suppliers() { return QStringLiteral("Поставщики"); }
inline QString customFields() { return QStringLiteral("Дополнительные поля"); }
inline QString phone() { return QStringLiteral("Телефон"); }
inline QString name() { return QStringLiteral("Название"); }
inline QString type() { return QStringLiteral("Тип"); }
inline QString importExport() { return QStringLiteral("Импорт и экспорт"); }
inline QString importFile() { return QStringLiteral("Импорт из CSV / XLSX"); }
inline QString exportCsv() { return QStringLiteral("Экспорт CSV"); }
inline QString exportXlsx() { return QStringLiteral("Экспорт XLSX"); }
inline QString imported(qint64 count)
{
    // For 120 the result is "Импортировано товаров: 120". The genitive plural before the colon
    // holds for any number, zero included.
    return QStringLiteral("Импортировано товаров: ") + QString::number(count);
}
inline QString importHint()
{
    // The column names are plain text here. They help the user only while the import recognises
    // these very words in the first row, so a change to the recognised names has to be repeated in
    // this sentence and in exchange::noTitleColumn.
    return QStringLiteral("Колонки: Название, Автор, Издательство, Категория, Штрихкод, Артикул, "
                          "Закупочная цена, Цена продажи, Остаток, Мин. остаток");
}

namespace fieldTypes {
inline QString text() { return QStringLiteral("Текст"); }
inline QString number() { return QStringLiteral("Число"); }
inline QString date() { return QStringLiteral("Дата"); }
// One text for both values of the field, not the value itself. The two answers are shown with
// common::yes() and common::no().
inline QString bool_() { return QStringLiteral("Да/Нет"); }
// The types are listed from the most general to the narrowest. The list describes the kind of a
// field the shop defines; it says nothing about how a value of that kind is checked.
inline const CodeTexts &entries()
{
    // The code "bool" pairs with the function bool_(), whose underscore C++ requires. Looking up
    // "bool_" would find nothing and return "bool_" as the label.
    static const CodeTexts list {
        { QStringLiteral("text"), text() },
        { QStringLiteral("number"), number() },
        { QStringLiteral("date"), date() },
        { QStringLiteral("bool"), bool_() },
    };
    return list;
}
// A field of unknown type still gets a label, its own code. Whether the program can edit such a
// field is a separate question that this function does not answer.
inline QString label(QStringView code) { return detail::labelFor(entries(), code); }
} // namespace fieldTypes
} // namespace settings

namespace tour {
// The tour's texts come in pairs: a title, named with the ending Title, and the paragraph of the
// same name without it. A step needs both, so a new step means two new keys.
inline QString welcomeTitle() { return QStringLiteral("Добро пожаловать!"); }
inline QString welcome()
{
    return QStringLiteral("Покажем главное за полминуты. Можно пропустить и вернуться позже из настроек.");
}
inline QString addTitle() { return QStringLiteral("Добавить товар"); }
inline QString add()
{
    // Describes the order of work on the screen it points at: scan first, then name and price. If
    // the form starts to demand another field, "остальное по желанию" stops being true.
    return QStringLiteral(
        "Нажмите и сразу сканируйте штрихкод. Дальше только название и цена, остальное по желанию.");
}
inline QString searchTitle() { return QStringLiteral("Поиск и сканер"); }
inline QString search()
{
    return QStringLiteral("Ищите по названию, автору или штрихкоду. Сканер работает на любом экране, "
                          "ничего нажимать не нужно.");
}
inline QString filtersTitle() { return QStringLiteral("Фильтры"); }
inline QString filters()
{
    // Quotes the word "Заканчивается" from stock::lowChip as a literal. The tour would point at a
    // chip with a different name if that text were changed alone.
    return QStringLiteral("Отбор по категории и автору. Плашка «Заканчивается» рядом с заголовком сразу "
                          "покажет, что пора дозаказать.");
}
inline QString listTitle() { return QStringLiteral("Список товаров"); }
inline QString list()
{
    // Names the two buttons "Принять" and "Списать", which come from product::receive() and
    // product::writeOff(). The quotes are copies, so renaming a button calls for the same change
    // in this paragraph.
    return QStringLiteral("Здесь будут ваши товары. Нажмите на любую строку, и откроется карточка товара "
                          "с остатком, кнопками «Принять» и «Списать» и историей движений.");
}
inline QString posTitle() { return QStringLiteral("Касса"); }
inline QString pos()
{
    // Tells the user that stock is reduced without a separate step. This holds because a sale
    // writes its own movement, listed in the history under the kind "sale".
    return QStringLiteral("Сканируйте книги покупателя и проведите продажу. Остаток спишется сам.");
}
inline QString receiptTitle() { return QStringLiteral("Приход"); }
inline QString receipt()
{
    return QStringLiteral("Пришла поставка? Нажмите и сканируйте книги подряд. Новые можно завести "
                          "прямо там, остатки пополнятся сразу.");
}
inline QString historyTitle() { return QStringLiteral("История"); }
inline QString history() { return QStringLiteral("Каждый приход, продажа и списание. Ничего не теряется."); }
inline QString reportsTitle() { return QStringLiteral("Отчёты"); }
inline QString reports() { return QStringLiteral("Выручка по дням, хиты продаж и стоимость склада."); }
inline QString settingsTitle() { return QStringLiteral("Настройки"); }
inline QString settings()
{
    return QStringLiteral("Импорт из Excel, дополнительные поля и списки. Категории и поставщиков можно "
                          "создавать прямо в карточке товара.");
}
// The tour replaces {{current}} (counted from 1) and {{total}}.
inline QString progress() { return QStringLiteral("Шаг {{current}} из {{total}}"); }
inline QString next() { return QStringLiteral("Далее"); }
// Together with next(), done() and skip() it makes up the controls of the tour. done() suits the
// last step, where there is nothing for "Далее" to lead to.
inline QString prev() { return QStringLiteral("Назад"); }
inline QString done() { return QStringLiteral("Готово"); }
inline QString skip() { return QStringLiteral("Пропустить"); }
inline QString replay() { return QStringLiteral("Показать обучение"); }
} // namespace tour

namespace scanner {
inline QString fromImage() { return QStringLiteral("Из файла с изображением"); }
inline QString failed() { return QStringLiteral("Не удалось распознать код на изображении"); }
inline QString fromCamera() { return QStringLiteral("Скан камерой"); }
inline QString otherWays() { return QStringLiteral("Другие способы сканирования"); }
inline QString cameraHint() { return QStringLiteral("Поднесите штрихкод к камере"); }
inline QString noCamera()
{
    // Blames missing permission and points to the system settings. When no camera is present at
    // all that advice would mislead; errors::cameraNotFound() is the text for that case.
    return QStringLiteral("Нет доступа к камере. Разрешите доступ в настройках системы.");
}
} // namespace scanner

// What failed below the screens (storage, accounts, scanning, files), as the user reads it. The
// library's own words, where given, follow as a detail.
namespace errors {
inline QString fileNotWritten(const QString &path, const QString &detail)
{
    // Both values go in with one call of arg. It replaces the markers in a single pass and does
    // not look inside the inserted strings, so a file called "скидка %2.csv" keeps its name. With
    // two calls in a row the second would search the inserted name as well.
    return QStringLiteral("Не удалось записать файл %1: %2").arg(path, detail);
}
inline QString settingsNotWritten(const QString &path) { return QStringLiteral("Не удалось сохранить настройки в файл %1").arg(path); }
// The rejected name stands last and is shown as it was given, so the user can see a stray
// character. With an empty name the sentence ends after the colon and a space.
inline QString badDatabaseName(const QString &name) { return QStringLiteral("Недопустимое имя базы данных: %1").arg(name); }
inline QString databaseFolderNotCreated(const QString &path) { return QStringLiteral("Не удалось создать папку базы данных: %1").arg(path); }
inline QString migrationUnfinished(qint64 version)
{
    // The version is a number and goes in as bare digits. The message asks for manual repair, so
    // it stands apart from the failures elsewhere that can simply be repeated.
    return QStringLiteral("Миграция базы данных %1 применена не полностью: базу нужно восстановить вручную").arg(version);
}
inline QString databaseFromNewerVersion(qint64 version)
{
    // Names the first thing that does not fit: a migration recorded in the database that this
    // program does not have. For version 12 the user reads "миграции 12 здесь нет". The remedy is
    // a newer program, not a change to the data.
    return QStringLiteral("База данных создана более новой версией программы: миграции %1 здесь нет").arg(version);
}
inline QString migrationChanged(qint64 version)
{
    // Covers a migration whose number is known but whose text no longer equals the one applied. A
    // migration that has gone out to shops must therefore stay unchanged, and a later correction
    // has to be a new one with its own number.
    return QStringLiteral("Миграция базы данных %1 уже применена, но её текст изменился").arg(version);
}
inline QString productNotFound() { return QStringLiteral("Товар не найден"); }
inline QString minStockNotFinite() { return QStringLiteral("Минимальный остаток должен быть конечным числом"); }
// Infinity and not-a-number can appear in a double without any failed conversion: a division by
// zero or an overflowing value is enough. Such a quantity would spoil every sum it enters, which
// is why it has a refusal of its own.
inline QString qtyNotFinite() { return QStringLiteral("Количество должно быть конечным числом"); }
inline QString negativeDiscount() { return QStringLiteral("Скидка не может быть отрицательной"); }
// Speaks of one line, saleTooLarge() of the whole receipt. Both are needed: money is counted in
// 64-bit whole kopecks, and lines that fit one by one can still exceed the range once they are
// added up.
inline QString lineTooLarge() { return QStringLiteral("Сумма строки слишком велика"); }
inline QString saleTooLarge() { return QStringLiteral("Сумма чека слишком велика"); }
// Starts in lower case because it is written as a detail to follow another sentence and its colon.
// Shown alone it would look like a torn-off fragment.
inline QString userMissingAfterWrite(const QString &email) { return QStringLiteral("пользователь %1 не найден после записи").arg(email); }
// Fills the place of a detail when no cause is known, so that a sentence ending in a colon is not
// left open. Hence the lower case and the missing full stop.
inline QString unknown() { return QStringLiteral("неизвестная ошибка"); }
inline QString badServiceAddress(const QString &address, const QString &file, const QString &key)
{
    // The address is what somebody typed, and percent signs are common in addresses: "%20" in the
    // value looks just like a place marker. One arg call with three strings leaves it untouched.
    // The sentence also names the settings file and the key, so the user knows where to change the
    // value.
    return QStringLiteral("адрес сервера авторизации «%1» не распознан. Укажите адрес вида https://auth.example.ru в "
                          "файле %2 (ключ %3).").arg(address, file, key);
}
inline QString insecureServiceAddress(const QString &address, const QString &file, const QString &key)
{
    // Distinct from badServiceAddress: this address can be read, but it would send the password
    // unencrypted. The exception for a server on the same computer is part of the text, so it has
    // to agree with the check that decides when to refuse.
    return QStringLiteral("адрес сервера авторизации «%1» небезопасен: по http:// пароль ушёл бы в сеть открытым "
                          "текстом. Укажите адрес https:// в файле %2 (ключ %3); http:// допустим только для "
                          "сервера на этом компьютере.").arg(address, file, key);
}
inline QString cameraStartTimeout(double seconds)
{
    // arg writes a double in its shortest form: 5.0 becomes "5" and 2.5 becomes "2.5". The
    // separator is a point whatever the system language is.
    return QStringLiteral("TimeoutError: изображение с камеры не появилось за %1 с").arg(seconds);
}
inline QString cameraNotFound() { return QStringLiteral("камера не найдена"); }
// The catalogue screens: what failed, then the database's own words.
inline QString stockNotLoaded(const QString &detail) { return QStringLiteral("Не удалось загрузить список товаров: ") + detail; }
// Separate from stockNotLoaded because the count of goods running low can fail while the list
// itself is shown. The user is then told that just the number is missing, not the goods.
inline QString lowCountNotLoaded(const QString &detail) { return QStringLiteral("Не удалось посчитать заканчивающиеся товары: ") + detail; }
inline QString choicesNotLoaded(const QString &detail) { return QStringLiteral("Не удалось загрузить категории и авторов: ") + detail; }
inline QString barcodeNotLooked(const QString &detail) { return QStringLiteral("Не удалось найти товар по штрихкоду: ") + detail; }
inline QString productNotLoaded(const QString &detail) { return QStringLiteral("Не удалось загрузить товар: ") + detail; }
// Covers the categories and extra fields that the product form needs, not the product itself,
// which has productNotLoaded. Using the right one tells the user which part of the form is
// incomplete.
inline QString productFieldsNotLoaded(const QString &detail) { return QStringLiteral("Не удалось загрузить категории и поля товара: ") + detail; }
inline QString movementsNotLoaded(const QString &detail) { return QStringLiteral("Не удалось загрузить движения товара: ") + detail; }
inline QString productNotSaved(const QString &detail) { return QStringLiteral("Не удалось сохранить товар: ") + detail; }
inline QString productNotArchived(const QString &detail) { return QStringLiteral("Не удалось отправить товар в архив: ") + detail; }
inline QString categoryNotCreated(const QString &detail) { return QStringLiteral("Не удалось создать категорию: ") + detail; }
inline QString receiptNotPosted(const QString &detail) { return QStringLiteral("Не удалось провести приход: ") + detail; }
inline QString writeoffNotPosted(const QString &detail) { return QStringLiteral("Не удалось списать товар: ") + detail; }
} // namespace errors

// The checks a form makes before it sends anything, shown under the field.
namespace forms {
inline QString required() { return QStringLiteral("Заполните это поле."); }
// The first of two checks on an address: the "@" is missing altogether. emailIncomplete() is for
// an address with the sign but with a part still to be typed, so testing in this order gives the
// more exact hint.
inline QString emailWithoutAt() { return QStringLiteral("Адрес электронной почты должен содержать «@», например name@example.ru."); }
inline QString emailIncomplete() { return QStringLiteral("Введите адрес электронной почты полностью, например name@example.ru."); }
// Shows the limit and the present length, for example "Не короче 8 символов (сейчас 5)." for 8 and
// 5. Each arg call fills the lowest marker left, so the minimum must go first. Chaining is
// harmless with two numbers, as digits cannot form a new marker.
inline QString tooShort(int minimum, int now) { return QStringLiteral("Не короче %1 символов (сейчас %2).").arg(minimum).arg(now); }
inline QString datePlaceholder() { return QStringLiteral("ДД.ММ.ГГГГ"); }
} // namespace forms
// The cash desk beyond the fixed table: cash handed over and the change, the quick-add price check, and
// what can fail at the desk.
namespace pos {
inline QString received() { return QStringLiteral("Получено"); }
inline QString change() { return QStringLiteral("Сдача"); }
// Offers a whole price and one with a decimal comma as examples, so the field has to accept both
// "350" and "350,50".
inline QString priceInvalid() { return QStringLiteral("Введите цену числом, например 350 или 350,50"); }
} // namespace pos
namespace errors {
inline QString saleNotPosted(const QString &detail) { return QStringLiteral("Продажа не проведена: %1").arg(detail); }
// Concerns the check made before a sale, not the sale itself. saleNotPosted() says plainly that
// nothing was sold, and the cashier must be able to tell the two situations apart.
inline QString stockNotChecked(const QString &detail) { return QStringLiteral("Не удалось проверить остаток: %1").arg(detail); }
inline QString lowStockNotRead(const QString &detail) { return QStringLiteral("Не удалось проверить, каких товаров осталось мало: %1").arg(detail); }
} // namespace errors

// Sign-in while it waits, what it tells after falling back to the local check, and the account
// answers it refuses.
namespace signin {
// Names the action in progress and ends in an ellipsis. The idle button has the verb from
// auth::submitLogin(), so swapping the text shows that the press was taken.
inline QString busyLogin() { return QStringLiteral("Вход…"); }
inline QString busyRegister() { return QStringLiteral("Регистрация…"); }
inline QString cancel() { return QStringLiteral("Отмена"); }
inline QString offline() { return QStringLiteral("Сервер недоступен, вход без сети"); }
} // namespace signin

namespace errors {
inline QString unknownRole(const QString &role)
{
    // The first marker is the role as the server sent it, the other two are the names the user
    // knows. For "admin" the sentence says that "admin" is unknown and that the program knows
    // "Владелец" and "Кассир". All three go in together, so a percent sign sent by the server
    // stays plain text.
    return QStringLiteral("сервер авторизации назначил пользователю неизвестную роль «%1»; приложение "
                          "знает только роли «%2» и «%3»")
        .arg(role, roles::owner(), roles::cashier());
}
inline QString roleMissing()
{
    // For an answer without any role. unknownRole() with an empty string would print a pair of
    // empty quotes, which explains nothing. The two names come from the roles functions, so a
    // renamed role is right here at once.
    return QStringLiteral("сервер авторизации не указал роль пользователя; приложение знает только роли "
                          "«%1» и «%2»")
        .arg(roles::owner(), roles::cashier());
}
} // namespace errors

// The catalogue exchange: its failures, the settings lists' refusals, the import preview and progress.
namespace errors {
inline QString importFileTooLarge(qint64 bytes, qint64 limit)
{
    // One megabyte as the messages count it: 1 048 576 bytes. Both figures in the sentence are
    // divided by this value, otherwise the size of the file and the limit could not be compared
    // with each other.
    constexpr qint64 mebibyte = 1024ll * 1024;
    // The size becomes a double before the division, which keeps the fraction; the limit is
    // divided as a whole number. 26 738 688 bytes against a limit of 20 971 520 gives "25.5" and
    // "20". A limit that is not a whole number of megabytes would be shown rounded down.
    return QStringLiteral("Файл слишком большой (%1 МБ). Можно загрузить файл не больше %2 МБ.")
        .arg(QString::number(double(bytes) / mebibyte, 'f', 1), QString::number(limit / mebibyte));
}
inline QString importNotCsv() { return QStringLiteral("Файл не похож на таблицу CSV: в нём двоичные данные."); }
inline QString xlsxDamaged(const QString &detail)
{
    // Without a detail the sentence ends in a full stop; with one, a colon takes its place and the
    // detail closes the message. Testing for an empty detail avoids a message that breaks off
    // after the colon.
    return detail.isEmpty() ? QStringLiteral("Файл XLSX повреждён или это не книга Excel.")
                            : QStringLiteral("Файл XLSX повреждён или это не книга Excel: %1").arg(detail);
}
// What libzip found wrong with the archive a workbook is, in words a user can act on (its own words
// go to the log).
inline QString xlsxNotZip()
{
    return QStringLiteral("Файл не является книгой Excel: внутри него нет архива, каким всегда бывает файл .xlsx. "
                          "Откройте его в своей программе таблиц и сохраните как «Книга Excel (*.xlsx)».");
}
inline QString xlsxNotWorkbook()
{
    // The archive opened, but it has no sheets, so the advice is to save it in the right format.
    // xlsxNotZip() is the earlier stage, where there is no archive at all. Any renamed .zip file
    // ends up here.
    return QStringLiteral("Файл — архив, но не книга Excel: в нём нет листов книги. Сохраните таблицу как «Книга Excel (*.xlsx)».");
}
inline QString xlsxEncrypted()
{
    // The remedy lies with the user: remove the password in Excel and load the file again. Loading
    // the same file once more cannot help, so the text names the step that comes first.
    return QStringLiteral("Книга Excel зашифрована паролем и не читается. Снимите пароль в Excel, сохраните книгу и загрузите снова.");
}
inline QString xlsxUnsupportedPacking()
{
    // The file may be intact and open elsewhere; it is the way of packing that cannot be read.
    // Calling it damaged would send the user looking for another copy, while saving it again is
    // enough.
    return QStringLiteral("Книга Excel сжата способом, который Qelbo не читает. Сохраните её заново как «Книга Excel (*.xlsx)».");
}
inline QString xlsxArchiveBroken()
{
    // Describes an archive that is recognised but cannot be read to its end, as happens when a
    // download or a copy stops early. Another copy of the file may therefore work, and the text
    // says so.
    return QStringLiteral("Файл XLSX повреждён: архив внутри него не читается до конца (файл обрезан или испорчен). "
                          "Сохраните книгу заново или возьмите другую копию файла.");
}
inline QString xlsxPartMissing(const QString &part)
{
    // The part is a path inside the archive, such as "xl/workbook.xml", not a file on the disk. It
    // gives support something exact to go by where the general sentence of xlsxDamaged does not.
    return QStringLiteral("Файл XLSX повреждён или это не книга Excel: в нём нет части %1.").arg(part);
}
inline QString xlsxPartBroken(const QString &part, qint64 line)
{
    // The form of arg that fills several markers at once takes strings, so the line number is
    // turned into text first. The line is counted inside the named part of the workbook, not among
    // the rows of the table.
    return QStringLiteral("Файл XLSX повреждён: часть %1 не читается (строка %2). Сохраните книгу заново.").arg(part, QString::number(line));
}
// What libxlsxwriter could not do, following "Не удалось записать файл …: ".
inline QString xlsxNotCreated()
{
    // Begins in lower case to continue fileNotWritten. Used as its detail it reads "Не удалось
    // записать файл …: нет права записи в эту папку …". It gives two possible causes because both
    // look alike to a program that cannot create the file.
    return QStringLiteral("нет права записи в эту папку или файл открыт в другой программе. Выберите другую папку "
                          "или закройте файл и повторите.");
}
// The file exists but is incomplete, in contrast to xlsxNotCreated(), where writing never began. A
// file left after this message must not be taken for a finished export.
inline QString xlsxNotFinished() { return QStringLiteral("файл не дописан до конца (возможно, на диске закончилось место). Освободите место и повторите."); }
inline QString xlsxOutOfMemory() { return QStringLiteral("не хватило памяти. Закройте другие программы и повторите."); }
// The fallback for writer errors that have no sentence of their own. The number is kept so that
// the cause can be looked up, as nothing else in the message tells one such failure from another.
inline QString xlsxWriterFailed(int code) { return QStringLiteral("книгу Excel не удалось собрать (код ошибки %1). Повторите.").arg(code); }
inline QString xlsxNoSheet() { return QStringLiteral("В файле XLSX нет ни одного листа."); }
inline QString xlsxTooLarge()
{
    // Speaks of the unpacked size. A workbook is compressed, so a small file can grow many times
    // over when it is read, and a limit on the size of the file does not cover that.
    return QStringLiteral("Файл XLSX распаковывается в слишком большой объём; такой файл не загружается.");
}
inline QString fileNotRead(const QString &path, const QString &detail)
{
    // The reading counterpart of fileNotWritten, with the same order of values: the path first,
    // then the detail. Swapping them compiles, since both are strings, and yields a misleading
    // message.
    return QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, detail);
}
inline QString importStopped(qint64 line, qint64 saved, const QString &detail)
{
    // Gives the record where the import stopped and how many products are stored, two different
    // numbers because some records are skipped. For record 57 with 40 saved, the user knows that
    // 40 products are in the catalogue and where to look in the file.
    return QStringLiteral("Импорт остановлен на записи %1 файла, товаров сохранено: %2. Ошибка базы данных: %3")
        .arg(QString::number(line), QString::number(saved), detail);
}
// A refusal with a known cause, so it needs no detail. Failures without such a cause go to
// notAdded(), which passes on the words of the database.
inline QString categoryExists() { return QStringLiteral("Такая категория уже есть"); }
inline QString fieldExists() { return QStringLiteral("Такое поле уже есть"); }
inline QString notAdded(const QString &detail) { return QStringLiteral("Не удалось добавить: %1").arg(detail); }
inline QString notDeleted(const QString &detail) { return QStringLiteral("Не удалось удалить: %1").arg(detail); }
inline QString listNotLoaded(const QString &detail)
{
    return QStringLiteral("Не удалось загрузить список: %1").arg(detail);
}
} // namespace errors

namespace exchange {
inline QString importTitle() { return QStringLiteral("Импорт товаров"); }
inline QString file() { return QStringLiteral("Файл"); }
inline QString format() { return QStringLiteral("Формат"); }
inline QString encoding() { return QStringLiteral("Кодировка"); }
inline QString delimiter() { return QStringLiteral("Разделитель"); }
// Turns the delimiter found in a file into words, since a tab or a comma printed by itself is hard
// to see in a dialog. The whole string is compared, so ";;" counts as unknown, as does an empty
// string.
inline QString delimiterName(const QString &delimiter)
{
    if (delimiter == QLatin1String(";"))
        return QStringLiteral("точка с запятой");
    if (delimiter == QLatin1String(","))
        return QStringLiteral("запятая");
    // "\t" in the source is one tab character. It would show as blank space, so this is the case
    // in which a name is needed most.
    if (delimiter == QLatin1String("\t"))
        return QStringLiteral("табуляция");
    if (delimiter == QLatin1String("|"))
        return QStringLiteral("вертикальная черта");
    // Catches whatever is not one of the four above. The character is not shown, because it may be
    // one that cannot be displayed.
    return QStringLiteral("служебный символ");
}
// Written as a label for a count, like the three "Пропущено" texts after it. Together they let the
// user see before the start how many records will be taken and why the others will not.
inline QString willCreate() { return QStringLiteral("Будет создано товаров"); }
inline QString skippedNoTitle() { return QStringLiteral("Пропущено: нет названия"); }
inline QString skippedStored() { return QStringLiteral("Пропущено: штрихкод уже есть в базе"); }
// Differs from skippedStored() in where the first barcode is: here an earlier record of the same
// file has it, there the database does. The user has to correct different places in the two cases.
inline QString skippedRepeated() { return QStringLiteral("Пропущено: штрихкод повторяется в файле"); }
inline QString noTitleColumn()
{
    // A product cannot be created without a name, so the absence of this one column means no
    // products at all, whatever the other columns hold. The name in quotes must stay equal to the
    // first column in settings::importHint.
    return QStringLiteral("В файле нет колонки «Название», поэтому товаров не будет создано.");
}
inline QString firstRows(qint64 shown, qint64 total)
{
    // The preview shows a part of the file, and both numbers make that plain: with 20 shown of 350
    // it reads "Первые строки файла (20 из 350)". Without the total a short preview might be taken
    // for the whole file.
    return QStringLiteral("Первые строки файла (%1 из %2)").arg(QString::number(shown), QString::number(total));
}
inline QString start() { return QStringLiteral("Импортировать"); }
inline QString progress(qint64 done, qint64 total)
{
    // The digits are turned into text for the arg form that fills two markers together. For 150
    // and 2000 the result is "150 из 2000", with no grouping of thousands.
    return QStringLiteral("%1 из %2").arg(QString::number(done), QString::number(total));
}
inline QString running() { return QStringLiteral("Идёт импорт…"); }
inline QString reading() { return QStringLiteral("Читаем файл…"); }
// States that nothing was kept, which holds only if the whole import is undone on cancelling. It
// belongs with confirmCancel(), which warns of the same thing beforehand.
inline QString cancelled() { return QStringLiteral("Импорт отменён, ничего не сохранено"); }
inline QString exported(const QString &path) { return QStringLiteral("Файл сохранён: %1").arg(path); }
// Two patterns inside one pair of brackets, separated by a space, show both kinds of file at once.
// Separating them with ";;" would make two filters of which the user sees one at a time.
inline QString csvFilter() { return QStringLiteral("Таблицы (*.csv *.xlsx)"); }
// Asked by "Отмена" while an import runs.
inline QString confirmCancel()
{
    // The warning covers products that are already loaded: they are lost together with the rest.
    // The answer to continue therefore ends the import, which is why the sentence states the
    // consequence before the question.
    return QStringLiteral("Импорт будет прерван, и товары, которые уже загружены, тоже не сохранятся. Продолжить?");
}
} // namespace exchange

// What the goods receipt says when its suppliers fail to load or to be created; the database's own
// words follow as a detail.
namespace errors {
// Loading the suppliers and creating one have separate texts because the user can act differently:
// a receipt may be posted without a supplier, as receipt::noSupplier() offers.
inline QString suppliersNotLoaded(const QString &detail) { return QStringLiteral("Не удалось загрузить список поставщиков: %1").arg(detail); }
inline QString supplierNotCreated(const QString &detail) { return QStringLiteral("Не удалось создать поставщика: %1").arg(detail); }
} // namespace errors

// Copies of the database: the settings tab that lists and restores them, and what can fail on the way.
namespace backups {
inline QString tab() { return QStringLiteral("Резервные копии"); }
inline QString createNow() { return QStringLiteral("Создать копию сейчас"); }
inline QString restore() { return QStringLiteral("Восстановить"); }
inline QString date() { return QStringLiteral("Дата"); }
inline QString size() { return QStringLiteral("Размер"); }
inline QString products() { return QStringLiteral("Товаров"); }
inline QString hint()
{
    // The figures 7 and 4 are written into the sentence and are not taken from the code that
    // deletes old copies. A change to how long copies are kept has to be made in both places, or
    // the user will count on a copy that is gone.
    return QStringLiteral("Копия делается сама при запуске и при закрытии программы, если данные менялись. "
                          "Хранятся копии за 7 последних дней и по одной за 4 последние недели.");
}
inline QString folder(const QString &path) { return QStringLiteral("Папка: %1").arg(path); }
inline QString empty() { return QStringLiteral("Копий пока нет"); }
inline QString creating() { return QStringLiteral("Создаём копию…"); }
inline QString restoring() { return QStringLiteral("Восстанавливаем данные…"); }
inline QString checking() { return QStringLiteral("Проверяем копию…"); }
inline QString checkingChosen() { return QStringLiteral("Проверяем выбранную копию…"); }
inline QString savingCurrent() { return QStringLiteral("Сохраняем текущие данные в копию…"); }
inline QString created() { return QStringLiteral("Резервная копия создана"); }
inline QString confirmRestore(const QString &when)
{
    // Announces three things: all data are replaced, the present data are copied first, and a new
    // sign-in follows. The second is backed by restoreWithoutSafetyCopy, which refuses the restore
    // when that first copy cannot be made.
    return QStringLiteral("Заменить все данные программы копией от %1? Текущие данные сначала сохранятся отдельной "
                          "копией. После восстановления нужно будет войти снова.").arg(when);
}
// Asks for a new sign-in because the accounts come from the restored copy too. The person who was
// signed in may not exist in it, or may have another role.
inline QString restored(const QString &when) { return QStringLiteral("Данные восстановлены из копии от %1. Войдите снова.").arg(when); }
inline QString restoreNamed(const QString &when) { return QStringLiteral("Восстановить копию от %1").arg(when); }
// Takes an amount that is already formatted and adds the unit, so "512" becomes "512 КБ". The keys
// of the same names in fileList return the unit alone and take no amount.
inline QString kilobytes(const QString &amount) { return QStringLiteral("%1 КБ").arg(amount); }
inline QString megabytes(const QString &amount) { return QStringLiteral("%1 МБ").arg(amount); }
inline QString gigabytes(const QString &amount) { return QStringLiteral("%1 ГБ").arg(amount); }
} // namespace backups
namespace errors {
inline QString backupNotMade(const QString &detail) { return QStringLiteral("Не удалось создать резервную копию: %1").arg(detail); }
inline QString backupFailedCheck(const QString &detail)
{
    // The copy has been deleted by the time the user reads this, so the message must follow the
    // deletion and not precede it. A copy that fails the check would otherwise be offered for a
    // restore later.
    return QStringLiteral("Резервная копия не прошла проверку целостности и удалена: %1").arg(detail);
}
// Meant as a detail, hence the lower case: inside backupNotMade it becomes "Не удалось создать
// резервную копию: не удалось создать папку …". The texts for a missing database and a failed
// renaming are built in the same way.
inline QString backupFolderNotCreated(const QString &path) { return QStringLiteral("не удалось создать папку %1").arg(path); }
inline QString backupNoDatabase(const QString &path) { return QStringLiteral("нет файла базы данных %1").arg(path); }
inline QString backupNotRenamed(const QString &path) { return QStringLiteral("не удалось сохранить файл %1").arg(path); }
inline QString backupsNotListed(const QString &detail) { return QStringLiteral("Не удалось прочитать список резервных копий: %1").arg(detail); }
inline QString restoreFailed(const QString &detail) { return QStringLiteral("Не удалось восстановить данные из копии: %1").arg(detail); }
// The cause is put in brackets because this text is itself a detail. After restoreFailed the
// message then has one colon instead of two in a row.
inline QString copyDamaged(const QString &detail) { return QStringLiteral("копия повреждена (%1)").arg(detail); }
inline QString copyMissing(const QString &path) { return QStringLiteral("нет файла копии %1").arg(path); }
// Copies of this kind are made of a database file, so a database held elsewhere has none. For a
// server, shopTransfer::serverDumps() tells how its copies are taken.
inline QString notAFile() { return QStringLiteral("резервные копии есть только у базы данных в файле"); }
inline QString restoreWithoutSafetyCopy(const QString &detail)
{
    // The detail follows a full stop, not a colon, so a whole sentence with a capital letter
    // belongs there, such as the result of backupNotMade. The order in the text is the point: no
    // copy of the present data, no restore.
    return QStringLiteral("Данные не восстановлены: сначала текущие данные сохраняются в копию, а это не удалось. %1").arg(detail);
}
} // namespace errors

// The sample shop: the stock list's offer of it, its progress and outcome, and the start with --demo.
namespace demo {
inline QString offer() { return QStringLiteral("Заполнить примером"); }
// The size and the number of days are plain words here. If the sample shop is filled with other
// amounts, this offer has to be changed by hand.
inline QString offerHint() { return QStringLiteral("Книжный магазин на 2 000 книг с продажами за 60 дней — чтобы осмотреться"); }
inline QString dismiss() { return QStringLiteral("Не нужно"); }
inline QString filling() { return QStringLiteral("Заполняем пример магазина…"); }
inline QString filled(qint64 products, qint64 sales)
{
    // Reports what was really created, for example 2000 products and 5400 sales, whereas
    // offerHint() gives the round figures promised beforehand. The dash between noun and number
    // spares the sentence any agreement of endings.
    return QStringLiteral("Пример магазина готов: товаров — %1, продаж — %2").arg(QString::number(products), QString::number(sales));
}
inline QString commandLineFilling() { return QStringLiteral("Заполняю пример магазина…"); }
} // namespace demo
namespace errors {
inline QString demoCatalogueNotEmpty()
{
    // Has a second role: demoFillFailed() compares an error with this very text and then shows it
    // without a prefix. The error must therefore arrive unchanged. A word added on the way would
    // make it an ordinary detail after "Не удалось заполнить пример магазина: ".
    return QStringLiteral("Пример магазина не загружен: в каталоге уже есть товары. Пример заполняет только новый, пустой профиль.");
}
inline QString demoSizeInvalid()
{
    // The bounds 100 and 1 000 000 repeat the check made on the option and have to follow it. The
    // example 12000 lies between them and is written without spaces, as the command line needs it.
    return QStringLiteral("Пример магазина не загружен: размер задаётся числом вариантов товаров от 100 до 1 000 000, например --demo=12000.");
}
inline QString demoNotFilled(const QString &detail) { return QStringLiteral("Не удалось заполнить пример магазина: %1").arg(detail); }
// A failed fill as told: a catalogue that is not empty has its own sentence, anything else is a detail.
inline QString demoFillFailed(const QString &error) { return error == demoCatalogueNotEmpty() ? error : demoNotFilled(error); }
inline QString demoOfferNotStored(const QString &detail) { return QStringLiteral("Не удалось запомнить ответ: %1").arg(detail); }
} // namespace errors

// The disk refused a write (or a read): one sentence per cause, for every screen. Each follows the
// screen's own words ("Продажа не проведена: ..."), so it starts in lower case.
namespace errors {
inline QString diskFull() { return QStringLiteral("на диске закончилось место. Освободите место на диске и повторите."); }
// Asks for a restart after the right to write has been given, while diskFull() asks just for
// another try. The cause is the file itself; databaseFolderReadOnly() is for a folder that takes
// no writes, which needs a different remedy.
inline QString databaseReadOnly() { return QStringLiteral("файл базы данных доступен только для чтения. Разрешите запись в файл qelbo.db и перезапустите Qelbo."); }
inline QString diskError() { return QStringLiteral("ошибка чтения или записи на диске. Проверьте диск и повторите."); }
inline QString databaseBusy()
{
    // Lists the likely holders of the file, since the program can tell that it is locked but not
    // by whom. The cause passes when the other program is closed, so no restart is asked for.
    return QStringLiteral("база данных занята другой программой (второй копией Qelbo, программой резервного копирования "
                          "или просмотра базы). Закройте её и повторите.");
}
inline QString databaseCannotOpen()
{
    // The folder is named along with the file because the database engine writes its journal
    // beside it: rights to the file alone are not enough.
    return QStringLiteral("файл базы данных qelbo.db не открывается: нет доступа к нему или к его папке. "
                          "Разрешите чтение и запись в папке профиля Qelbo и перезапустите программу.");
}
inline QString databaseFolderReadOnly()
{
    return QStringLiteral("папка с файлом qelbo.db доступна только для чтения. Разрешите запись в эту папку и перезапустите Qelbo.");
}
inline QString databaseNotADatabase()
{
    // For a file whose content is something else entirely. databaseMalformed() is for a database
    // that has been damaged. Both lead to a restore, but here the text also tells the user that
    // the file was replaced or overwritten.
    return QStringLiteral("файл qelbo.db — не база данных Qelbo: его заменили другим файлом или перезаписали. "
                          "Восстановите данные из резервной копии.");
}
inline QString databaseMalformed()
{
    return QStringLiteral("файл базы данных qelbo.db повреждён. Восстановите данные из резервной копии.");
}
// Said while a write waits for another program to let go of the file, before it succeeds or gives up.
inline QString databaseWaiting()
{
    // The five seconds are written into the text and have to match the time a write really waits.
    // It is shown while the outcome is still open, so it promises neither success nor failure.
    return QStringLiteral("База данных занята другой программой. Ждём, пока она освободится (до 5 секунд)…");
}
// At start, before anyone signs in: the shop's file could not be read.
inline QString dataNotOpened(const QString &detail) { return QStringLiteral("Данные магазина не открываются: %1").arg(detail); }
inline QString backupFolderNotWritable(const QString &path)
{
    // The folder exists but refuses writing, in contrast to backupFolderNotCreated(). A lower-case
    // beginning lets it follow backupNotMade.
    return QStringLiteral("нет права записи в папку резервных копий %1. Разрешите запись в эту папку и повторите.").arg(path);
}
// Says outright that none of the products from the file were stored. That separates it from
// importStopped, which reports how many were kept.
inline QString importNotSaved(const QString &detail) { return QStringLiteral("Импорт не сохранён, товары из файла не записаны: %1").arg(detail); }
} // namespace errors

// The sale button while its sale waits for another program to let go of the database file.
namespace pos {
// A short form of errors::databaseWaiting for a button. It replaces the button's usual words for
// as long as the sale waits, so the cashier sees that the press was taken and has no need to press
// again.
inline QString waitingForDatabase() { return QStringLiteral("Ждём, пока база освободится…"); }
} // namespace pos

// A second start on a profile that is already open.
namespace app {
inline QString alreadyRunning()
{
    // Gives the reason as well as the refusal: two programs must not write to one database at
    // once. It suits a start that InstanceGuard::acquire answers with AlreadyRunning.
    return QStringLiteral("Qelbo уже запущен. Переключитесь на открытое окно программы: вторая копия не открывается, "
                          "чтобы две программы не записывали данные в одну базу одновременно.");
}
// A start while the previous run, its window already closed, still writes its copy at quit.
inline QString waitingForPreviousRun()
{
    // The other outcome of a held profile: InstanceGuard::ownerIsClosing tells that the owner is
    // about to leave, so the start waits. The text promises that the window will open by itself,
    // hence it must not be used for a final refusal.
    return QStringLiteral("Qelbo завершает прошлую работу: сохраняет резервную копию данных. "
                          "Окно программы откроется, как только копия будет готова.");
}
} // namespace app

// Restores that check the copy first, the copy kept before a restore, and the start on a database
// that cannot be used.
namespace errors {
// The file is a readable database, but not one of this program. Restoring it would replace the
// shop with foreign tables, so it is refused although nothing in it is damaged.
inline QString copyNotOurs() { return QStringLiteral("в файле нет данных Qelbo: это не резервная копия программы"); }
inline QString copyNotUpgraded(const QString &detail)
{
    return QStringLiteral("копию не удалось перевести на текущую версию программы (%1)").arg(detail);
}
// Every row may be readable and the copy still be unusable: a sale line that points to a missing
// sale is such a case. The table is named so that the fault can be found.
inline QString copyBrokenReferences(const QString &table) { return QStringLiteral("в таблице %1 есть ссылки на несуществующие записи").arg(table); }
inline QString damagedNotMoved(const QString &path)
{
    // The damaged file is kept under another name instead of being deleted, and this is the
    // message when that renaming fails. As the old file is still in the way, no new one can take
    // its place.
    return QStringLiteral("не удалось переименовать файл %1: проверьте, что папка доступна для записи").arg(path);
}
} // namespace errors
// The start on a database file that cannot be used: what was found and the two ways on.
namespace recovery {
inline QString damagedTitle() { return QStringLiteral("Данные магазина не открываются"); }
inline QString damaged()
{
    // Promises that the file stays in its folder under a dated name. Both ways on, the restore and
    // the empty shop, therefore have to rename it before they put another file in its place.
    return QStringLiteral("Файл базы данных повреждён или не читается, поэтому программа не будет с ним работать. "
                          "Сам файл не удаляется: он останется в той же папке под именем с датой.");
}
inline QString emptyTitle() { return QStringLiteral("Файл данных магазина пуст"); }
inline QString empty()
{
    // An empty database file opens without any error, so it could pass for a first start. The
    // existing backups show that a shop was there, and that is why the program asks instead of
    // creating a new one unnoticed.
    return QStringLiteral("В файле базы данных нет ни одной таблицы, хотя резервные копии есть. Программа не будет "
                          "создавать поверх него новый магазин молча. Сам файл останется в той же папке под именем с датой.");
}
inline QString file(const QString &path) { return QStringLiteral("Файл: %1").arg(path); }
inline QString detail(const QString &engine) { return QStringLiteral("Подробности: %1").arg(engine); }
inline QString searching() { return QStringLiteral("Ищем исправную резервную копию…"); }
inline QString offer(const QString &when, qint64 products, qint64 sales)
{
    // Gives the date and the two counts so that the owner can recognise the copy before choosing
    // it. With 1250 products and 8300 sales the ending reads "товаров — 1250, продаж — 8300."
    return QStringLiteral("Последняя исправная копия — от %1: товаров — %2, продаж — %3.")
        .arg(when, QString::number(products), QString::number(sales));
}
inline QString noCopy() { return QStringLiteral("Исправных резервных копий нет."); }
inline QString restore() { return QStringLiteral("Восстановить из этой копии"); }
inline QString newShop() { return QStringLiteral("Начать с пустого магазина"); }
inline QString quit() { return QStringLiteral("Выйти"); }
// Covers both ways on from this screen with one neutral sentence; what went wrong is left to the
// detail. Used without one it would say nothing of the cause.
inline QString failed(const QString &detail) { return QStringLiteral("Не получилось: %1").arg(detail); }
} // namespace recovery
namespace app {
inline QString profileReadOnly(const QString &folder)
{
    // A final refusal for a folder that takes no writes, the case InstanceGuard reports as
    // ReadOnlyFolder. Here the folder's path matters more than in most messages, since the window
    // offers no other way to find it.
    return QStringLiteral("Qelbo не может начать работу: папка профиля %1 доступна только для чтения. Разрешите "
                          "запись в эту папку и запустите программу снова.").arg(folder);
}
} // namespace app
namespace backups {
inline QString beforeRestore() { return QStringLiteral("перед восстановлением"); }
// Repeats the words of beforeRestore() inside its own literal, so the two have to be changed
// together. The mark separates the copy made automatically before a restore from an ordinary one
// of the same day.
inline QString dateBeforeRestore(const QString &when) { return QStringLiteral("%1 · перед восстановлением").arg(when); }
} // namespace backups
// Files that look complete are complete, and texts are never cut unasked: the import's refusals, the
// export's cuts, the history's whole period and the forms' length limit.
namespace errors {
// Receives just the limit, because a device or a pipe has no size that could be shown;
// importFileTooLarge is for a file whose size is known. The bytes are divided as whole numbers: 20
// 971 520 gives "20".
inline QString importFileOverLimit(qint64 limit) { return QStringLiteral("Файл слишком большой или не кончается (устройство, канал). Можно загрузить файл не больше %1 МБ.").arg(QString::number(limit / (1024ll * 1024))); }
} // namespace errors
namespace exchange {
// Takes a sample of the record numbers and the full count separately, so a long list stays
// readable. Numbers 2, 5 and 9 with a total of 12 give "12 (записи 2, 5, 9 и другие)"; with a
// total of 3 the words "и другие" are left out.
inline QString records(const QList<qsizetype> &numbers, qsizetype total)
{
    QStringList list;
    // Keeps the order and any repeats as they come: sorting and limiting the sample are up to the
    // caller.
    for (const qsizetype n : numbers)
        list.append(QString::number(n));
    // Opens the bracket that both endings below close. With no numbers at all the bracket would
    // hold just the word "записи", so this text is meant for at least one record.
    QString text = QString::number(total) + QStringLiteral(" (записи ") + list.join(QStringLiteral(", "));
    // The outer brackets are needed because + binds more tightly than ?:. A total larger than the
    // sample means that some records are not listed, and the ending then says so.
    return text + (total > numbers.size() ? QStringLiteral(" и другие)") : QStringLiteral(")"));
}
inline QString refusedTextTooLong() { return QStringLiteral("Не будет загружено: текст длиннее 32 767 символов"); }
// The figure repeats quantityLimit::maximum as text. Exactly 999 999 is still accepted, since the
// test there is "greater than", and the wording "больше 999 999" agrees with that.
inline QString refusedQtyTooLarge() { return QStringLiteral("Не будет загружено: количество больше 999 999"); }
// 32 767 is the number of characters an Excel cell can hold. The last figure counts the shortened
// texts, not the lost characters: three long notes give 3. It follows a successful export, so that
// nobody takes the file for a full copy.
inline QString exportedCut(const QString &path, qint64 cut) { return QStringLiteral("Файл сохранён: %1. Тексты длиннее 32 767 символов (в Excel больше не помещается) сокращены до 32 767: %2.").arg(path, QString::number(cut)); }
} // namespace exchange
namespace exportFile {
inline QString savedCut(const QString &fileName, qint64 cut) { return QStringLiteral("Сохранено в файл %1. Тексты длиннее 32 767 символов сокращены до 32 767: %2.").arg(fileName, QString::number(cut)); }
// Takes both numbers as ready text, unlike exchange::progress, which takes integers. The caller
// decides on the grouping, so "12 000 из 48 000" is possible here.
inline QString writing(const QString &done, const QString &total) { return QStringLiteral("Запись в файл: %1 из %2").arg(done, total); }
} // namespace exportFile
namespace history {
// Below the table when the period holds more movements than it shows; the counts come formatted.
inline QString partShown(const QString &shown, const QString &total) { return QStringLiteral("Показаны последние %1 из %2 движений за период. В файл Excel попадут все %2.").arg(shown, total); }
} // namespace history
namespace forms {
// The limit is fixed text and the present length is filled in, so the user can see how much to
// remove: for a length of 40000 it is 7 233 characters. The length comes out as bare digits.
inline QString textTooLong(qint64 length) { return QStringLiteral("Не длиннее 32 767 символов (сейчас %1).").arg(QString::number(length)); }
// Unlike textTooLong this asks for consent: saving goes on with the text cut at the limit and the
// rest is lost. It therefore has to appear before the save, while the full text is still in the
// field.
inline QString cutQuestion(const QString &fields) { return QStringLiteral("Поле «%1» длиннее 32 767 символов: столько хранит Qelbo. При сохранении текст будет сокращён до 32 767 символов, остальное пропадёт.").arg(fields); }
// A paste or typing that would make a box's text longer than a stored text may be: the box keeps
// what it had.
inline QString pasteTooLong() { return QStringLiteral("Текст не вставлен: поле хранит не больше 32 767 символов."); }
} // namespace forms
// The list of a file chooser: a folder's kind, sizes in bytes and their multiples of 1024.
namespace fileList {
inline QString folder() { return QStringLiteral("Папка"); }
inline QString bytes() { return QStringLiteral("Б"); }
inline QString kilobytes() { return QStringLiteral("КБ"); }
inline QString megabytes() { return QStringLiteral("МБ"); }
inline QString gigabytes() { return QStringLiteral("ГБ"); }
inline QString terabytes() { return QStringLiteral("ТБ"); }
} // namespace fileList
// A scanner's code that reached a field not meant for it, and quantities beyond what a shop counts.
namespace scanGuard {
inline QString codeNotTaken() { return QStringLiteral("Штрихкод не принят: в этом окне его некуда вставить"); }
inline QString codeNotTakenHere(const QString &code)
{
    // Shows the code, because nothing else is left of the scan once the field has refused it. It
    // also says where to click before scanning again; codeNotTaken() is for windows without any
    // such field.
    return QStringLiteral("Штрихкод %1 не принят. Чтобы его записать, щёлкните в поле «Штрихкод» и отсканируйте снова.").arg(code);
}
// The message quantityLimit::check returns for a text beyond the limit. The figure is written out
// here, so a change to quantityLimit::maximum has to be repeated in this text and in
// exchange::refusedQtyTooLarge.
inline QString qtyTooLarge() { return QStringLiteral("Количество не может быть больше 999 999"); }
// Where a sum would be shown for lines whose sum cannot be counted.
inline QString totalUnknown() { return QStringLiteral("Сумма не посчитана"); }
} // namespace scanGuard

// The return screen: finding the sale, choosing what comes back, and how the money goes back.
namespace returnScreen {
inline QString action() { return QStringLiteral("Возврат"); }
// The caption of the key, not the shortcut itself. Assigning another key elsewhere leaves this
// text as it is, so the two have to be changed together.
inline QString actionKey() { return QStringLiteral("F6"); }
// The number is a string because it is more than a count: "000153" has leading zeros and
// "2-000153" a hyphen, and an integer would lose both.
inline QString titleFor(const QString &number) { return QStringLiteral("Возврат по чеку № %1").arg(number); }
inline QString withReceipt() { return QStringLiteral("По чеку"); }
inline QString withoutReceipt() { return QStringLiteral("Без чека"); }
inline QString mode() { return QStringLiteral("Вид возврата"); }
inline QString receiptNumber() { return QStringLiteral("Номер чека"); }
inline QString find() { return QStringLiteral("Найти"); }
inline QString todaySales() { return QStringLiteral("Продажи за сегодня"); }
inline QString noSalesToday() { return QStringLiteral("Сегодня продаж ещё не было"); }
inline QString receiptColumn() { return QStringLiteral("Чек"); }
inline QString timeColumn() { return QStringLiteral("Время"); }
inline QString itemsColumn() { return QStringLiteral("Позиций"); }
inline QString sumColumn() { return QStringLiteral("Сумма"); }
inline QString soldAndReturned(const QString &sold, const QString &returned)
{
    // Shows both quantities, since what can still come back is their difference: "Продано 3 ·
    // возвращено 1" leaves two. They arrive formatted, so goods sold by weight keep their
    // decimals.
    return QStringLiteral("Продано %1 · возвращено %2").arg(sold, returned);
}
inline QString qty() { return QStringLiteral("Количество возврата"); }
inline QString price() { return QStringLiteral("Цена"); }
inline QString damaged() { return QStringLiteral("Повреждён"); }
inline QString reason() { return QStringLiteral("Причина"); }
inline QString reasonHint() { return QStringLiteral("Необязательно"); }
// The field for a return without a receipt, where a note has to be given; returns::noteRequired()
// is the refusal when it is empty. The reason field beside it is optional, as reasonHint() says.
inline QString noteHint() { return QStringLiteral("Обязательно для возврата без чека"); }
inline QString refund() { return QStringLiteral("К возврату"); }
inline QString method() { return QStringLiteral("Как вернуть деньги"); }
// The refund follows the way the sale was paid, which can mean a part in cash and a part to the
// card. split() then shows the two amounts, while toCash() and toCard() send the whole sum one
// way.
inline QString asPaid() { return QStringLiteral("Как оплачено"); }
inline QString toCash() { return QStringLiteral("Наличными"); }
inline QString toCard() { return QStringLiteral("На карту"); }
inline QString split(const QString &cash, const QString &card)
{
    return QStringLiteral("Наличные %1 · карта %2").arg(cash, card);
}
inline QString confirm() { return QStringLiteral("Оформить возврат"); }
inline QString done(const QString &amount) { return QStringLiteral("Возврат оформлен: %1").arg(amount); }
inline QString scanHint() { return QStringLiteral("Отсканируйте возвращаемый товар"); }
inline QString emptyFree() { return QStringLiteral("Отсканируйте или найдите товар, который возвращают"); }
inline QString allReturned() { return QStringLiteral("Всё из этого чека уже возвращено"); }
// For a text that is no number. A readable zero or less has returns::qtyNotPositive() and too
// large a number returns::moreThanSold(), so reading the text has to come before either of those
// checks.
inline QString qtyUnreadable() { return QStringLiteral("Количество возврата — не число"); }
inline QString priceUnreadable() { return QStringLiteral("Цена возврата — не число"); }
inline QString notPosted(const QString &detail) { return QStringLiteral("Не удалось оформить возврат: ") + detail; }
inline QString saleNotLoaded(const QString &detail) { return QStringLiteral("Не удалось открыть чек: ") + detail; }
inline QString salesNotLoaded(const QString &detail)
{
    return QStringLiteral("Не удалось загрузить продажи за сегодня: ") + detail;
}
// Gives both accepted forms as examples: digits alone, and digits with a prefix and a hyphen. The
// leading zeros show how the number stands on the printed receipt.
inline QString numberUnreadable() { return QStringLiteral("Номер чека — это цифры, например 000153 или 2-000153"); }
} // namespace returnScreen

// The toast after a sale names its receipt number beside the total.
namespace pos {
// With "350 ₽" and "000153" it gives "Продажа проведена: 350 ₽ · Чек № 000153". The arg call
// applies to the literal alone, before the +, so the words from done() are not searched for
// markers. done() is found because this block continues the pos namespace opened earlier.
inline QString saleDone(const QString &total, const QString &number)
{
    // The number never parts from its sign at the end of a line.
    return done() + QStringLiteral(": %1 · Чек\u00a0№\u00a0%2").arg(total, number);
}
} // namespace pos

// Records the import creates although a price or a stock cell is no number: those are stored as 0.
namespace exchange {
// A warning, not a refusal: the product is still created. The dash is followed by what will be
// stored, so the user can stop and correct the file instead of finding goods at a price of zero.
inline QString priceNotNumber() { return QStringLiteral("Цена не число — будет 0 ₽"); }
inline QString qtyNotNumber() { return QStringLiteral("Остаток не число — будет 0"); }
} // namespace exchange

// Returns of goods: the document, its refusals and how its money goes back.
namespace returns {
inline QString title() { return QStringLiteral("Возврат"); }
inline QString qtyNotPositive() { return QStringLiteral("Количество возврата должно быть больше нуля"); }
inline QString moreThanSold(const QString &left)
{
    // The limit is what remains, not what was sold: of 3 sold with 1 already returned, "2" belongs
    // here. It arrives as text so that fractional quantities keep the format of the screen.
    return QStringLiteral("Нельзя вернуть больше, чем продано: можно вернуть не больше %1").arg(left);
}
inline QString nothingToReturn() { return QStringLiteral("Выберите хотя бы один товар для возврата"); }
inline QString saleNotFound() { return QStringLiteral("Чек не найден"); }
// Protects the link between a return and its sale: goods missing from the receipt cannot be
// returned against it. Such goods need the other way, a return without a receipt, which
// ownerOnly() reserves for the owner.
inline QString itemNotInSale() { return QStringLiteral("Этого товара нет в чеке"); }
inline QString ownerOnly() { return QStringLiteral("Возврат без чека может оформить только владелец"); }
inline QString noteRequired() { return QStringLiteral("Для возврата без чека укажите примечание"); }
// Zero is allowed by this wording and only less than zero is refused. That differs from the
// quantity, where qtyNotPositive() refuses zero too.
inline QString negativePrice() { return QStringLiteral("Цена возврата не может быть меньше нуля"); }
// The note of the write-off that a damaged returned item gets.
inline QString damagedNote() { return QStringLiteral("Возврат"); }
inline QString returnedColumn() { return QStringLiteral("Возвраты"); }
inline QString soldColumn() { return QStringLiteral("Продажи"); }
} // namespace returns

// Payment of a sale by cash, card or both.
namespace payments {
inline QString cash() { return QStringLiteral("Наличные"); }
inline QString card() { return QStringLiteral("Карта"); }
inline QString received() { return QStringLiteral("Получено"); }
inline QString change() { return QStringLiteral("Сдача"); }
inline QString receiptNo(const QString &number) { return QStringLiteral("Чек № %1").arg(number); }
inline QString sumMismatch(const QString &total)
{
    // The amounts paid by cash and card must add up to the total exactly: for 1000 a payment of
    // 600 and 300 is refused. The total is shown because it is the figure the parts have to reach.
    return QStringLiteral("Сумма оплаты не равна сумме чека %1").arg(total);
}
inline QString negativeAmount() { return QStringLiteral("Сумма оплаты не может быть меньше нуля"); }
// Compares the money handed over with the cash part, not with the whole receipt. In a sale of 1000
// with 700 on the card, 300 received is enough.
inline QString receivedTooLittle() { return QStringLiteral("Получено меньше, чем нужно оплатить наличными"); }
} // namespace payments


// The cash shift of a till: opening, cash in and out, the X-report, the close and the owner's list.
namespace shift {
inline QString nav() { return QStringLiteral("Смены"); }
inline QString title() { return QStringLiteral("Смена"); }
inline QString openingCash() { return QStringLiteral("Размен в кассе"); }
inline QString openTitle() { return QStringLiteral("Открыть смену"); }
// States the rule of the desk: no sale without an open shift. The amount asked for is the starting
// point of the cash expected at the close, so a wrong figure here turns up later as a difference.
inline QString openText() { return QStringLiteral("Чтобы продавать, откройте смену: укажите, сколько наличных в кассе."); }
inline QString open() { return QStringLiteral("Открыть смену"); }
inline QString staleTitle() { return QStringLiteral("Смена не закрыта"); }
inline QString staleText(const QString &day)
{
    // An open shift from an earlier day blocks a new one until it is closed. The day is shown so
    // that the cashier knows which till money is to be counted; it is inserted as the caller
    // formatted it.
    return QStringLiteral("Смена открыта %1 и ещё не закрыта. Закройте её, прежде чем открыть новую.").arg(day);
}
inline QString cashIn() { return QStringLiteral("Внесение"); }
inline QString cashOut() { return QStringLiteral("Изъятие"); }
inline QString amount() { return QStringLiteral("Сумма"); }
inline QString note() { return QStringLiteral("Примечание"); }
inline QString save() { return QStringLiteral("Провести"); }
// A report in the middle of a shift that leaves it open, in contrast to close(). The letter is the
// usual name for such a report on cash registers.
inline QString xReport() { return QStringLiteral("X-отчёт"); }
inline QString close() { return QStringLiteral("Закрыть смену"); }
inline QString closeTitle() { return QStringLiteral("Закрытие смены"); }
inline QString counted() { return QStringLiteral("Пересчитано в кассе"); }
inline QString expected() { return QStringLiteral("Должно быть в кассе"); }
inline QString difference() { return QStringLiteral("Расхождение"); }
// The list's short column heads.
inline QString expectedColumn() { return QStringLiteral("Ожидалось"); }
inline QString countedColumn() { return QStringLiteral("Пересчитано"); }
inline QString cashColumn() { return QStringLiteral("Нал."); }
inline QString cardColumn() { return QStringLiteral("Карта"); }
// The word carries the sign, so the amount should come without a minus: 50 short is "Недостача
// 50", not "Недостача -50". overBy() is its opposite and even() the case of no difference, which
// together cover every result of a count.
inline QString shortBy(const QString &amount) { return QStringLiteral("Недостача %1").arg(amount); }
inline QString overBy(const QString &amount) { return QStringLiteral("Излишек %1").arg(amount); }
inline QString even() { return QStringLiteral("Сходится"); }
inline QString menu() { return QStringLiteral("Смена"); }
// The number is the shift's id and goes in as bare digits: 12 gives "Смена № 12". There are no
// leading zeros, unlike in a receipt number, which is passed as text.
inline QString number(qint64 id) { return QStringLiteral("Смена № %1").arg(id); }
inline QString openedAt() { return QStringLiteral("Открыта"); }
inline QString closedAt() { return QStringLiteral("Закрыта"); }
// In lower case, as a value in the place where a closed shift has its closing time. openedAt() has
// the same letters with a capital and is a heading, so the two are not interchangeable.
inline QString stillOpen() { return QStringLiteral("открыта"); }
inline QString openedBy() { return QStringLiteral("Открыл"); }
inline QString till() { return QStringLiteral("Касса"); }
inline QString sales() { return QStringLiteral("Продажи"); }
inline QString salesCount() { return QStringLiteral("Чеков"); }
inline QString returns() { return QStringLiteral("Возвраты"); }
inline QString byCash() { return QStringLiteral("Наличными"); }
inline QString byCard() { return QStringLiteral("Картой"); }
inline QString revenue() { return QStringLiteral("Выручка"); }
inline QString cashInTotal() { return QStringLiteral("Внесено"); }
inline QString cashOutTotal() { return QStringLiteral("Изъято"); }
inline QString done() { return QStringLiteral("Готово"); }
inline QString opened() { return QStringLiteral("Смена открыта"); }
inline QString closed() { return QStringLiteral("Смена закрыта"); }
inline QString cashInDone(const QString &amount) { return QStringLiteral("Внесено %1").arg(amount); }
inline QString cashOutDone(const QString &amount) { return QStringLiteral("Изъято %1").arg(amount); }
inline QString none() { return QStringLiteral("Смена не открыта"); }
inline QString exportStem() { return QStringLiteral("смены"); }
inline QString sheet() { return QStringLiteral("Смены"); }
// Refusals.
inline QString noOpenShift() { return QStringLiteral("Смена не открыта: откройте смену на кассе"); }
inline QString alreadyOpen() { return QStringLiteral("Смена на этой кассе уже открыта"); }
// Can be met although the screen showed an open shift: somebody may have closed it from another
// window in the meantime. Nothing needs repeating then, as the shift is already in the state that
// was wanted.
inline QString notOpen() { return QStringLiteral("Эта смена уже закрыта"); }
inline QString amountNotPositive() { return QStringLiteral("Сумма должна быть больше нуля"); }
// Allows zero, which amountNotPositive() does not. An empty till is a real opening or counted
// amount, whereas paying in or taking out nothing is not an operation.
inline QString amountNegative() { return QStringLiteral("Сумма не может быть меньше нуля"); }
inline QString amountNotNumber() { return QStringLiteral("Введите сумму в рублях, например 1500 или 1500,50"); }
inline QString notEnoughCash(const QString &left)
{
    // Taking out more than the till holds would make the expected cash negative. The text gives
    // the largest amount that is still possible, so the cashier can correct the figure without
    // working it out.
    return QStringLiteral("В кассе нет столько наличных: можно изъять не больше %1").arg(left);
}
inline QString notLoaded(const QString &detail) { return QStringLiteral("Не удалось загрузить смену: %1").arg(detail); }
inline QString notSaved(const QString &detail) { return QStringLiteral("Не удалось провести: %1").arg(detail); }
inline QString listNotLoaded(const QString &detail) { return QStringLiteral("Не удалось загрузить смены: %1").arg(detail); }
} // namespace shift

// The payment choice at the cash desk.
namespace payChoice {
inline QString label() { return QStringLiteral("Оплата"); }
inline QString mixed() { return QStringLiteral("Смешанная"); }
inline QString onCard() { return QStringLiteral("На карту"); }
inline QString inCash() { return QStringLiteral("Наличными"); }
// In a mixed payment the cash part is what the card leaves over. With 1200 on the card for a total
// of 1000 it would be minus 200, so the card amount is limited by the total.
inline QString cardTooMuch() { return QStringLiteral("На карту больше, чем сумма чека"); }
} // namespace payChoice

// The database server: what the till says when it cannot work with it. The server's own words, when
// there are any, follow as a detail.
namespace server {
inline QString notAnswering() { return QStringLiteral("Сервер не отвечает"); }
inline QString wrongPassword() { return QStringLiteral("Неверный пароль"); }
inline QString notPrepared() { return QStringLiteral("База данных не подготовлена"); }
inline QString tooOld(const QString &version)
{
    // The required 13 is fixed text and has to follow the check that refuses the server; the
    // version found is inserted. It is passed as a string, as a server version may contain more
    // than digits, "12.4" for instance.
    return QStringLiteral("Сервер PostgreSQL %1 слишком старый: нужна версия 13 или новее").arg(version);
}
inline QString statementFailed() { return QStringLiteral("Сервер отклонил запрос"); }
inline QString withDetail(const QString &message, const QString &detail)
{
    // For "Сервер не отвечает" and "timeout" the result is "Сервер не отвечает: timeout". With an
    // empty detail the message is returned alone, without a dangling colon, so a caller need not
    // test for it first.
    return detail.isEmpty() ? message : message + QStringLiteral(": ") + detail;
}
} // namespace server

// The settings tab that chooses where the shop's data live, and the start on a server that is away.
namespace engineTab {
inline QString tab() { return QStringLiteral("База данных"); }
inline QString engineLabel() { return QStringLiteral("Где хранятся данные"); }
inline QString file() { return QStringLiteral("Этот компьютер (файл)"); }
inline QString server() { return QStringLiteral("Сервер PostgreSQL"); }
inline QString fileHint()
{
    // Recommends the file for a single till. serverHint() describes the other choice, one database
    // shared by all tills, so the two hints together are what the user decides by.
    return QStringLiteral("Данные магазина в файле на этом компьютере. Подходит для одной кассы.");
}
inline QString serverHint()
{
    // Says that the password is not among the settings but in a file of its own, readable by this
    // user alone. passwordNotStored() is the message when that file cannot be written.
    return QStringLiteral("Все кассы работают с одной базой на сервере. Пароль хранится в отдельном "
                          "файле паролей с доступом только для вас, не в настройках.");
}
inline QString host() { return QStringLiteral("Сервер"); }
// PostgreSQL's client library takes a host that begins with a slash as the folder of a Unix
// socket, so one field serves a network name, an address and a local socket.
inline QString hostHint() { return QStringLiteral("Имя или адрес; папка сокета начинается с /"); }
inline QString port() { return QStringLiteral("Порт"); }
inline QString database() { return QStringLiteral("База данных"); }
inline QString user() { return QStringLiteral("Пользователь"); }
inline QString password() { return QStringLiteral("Пароль"); }
// An empty field here means "keep the old password", not "no password". Code that reads the form
// has to tell the two apart, or saving another setting would wipe the stored password.
inline QString passwordKept() { return QStringLiteral("Пароль сохранён. Оставьте поле пустым, чтобы не менять его."); }
inline QString tlsLabel() { return QStringLiteral("Шифрование"); }
inline QString tlsChecked() { return QStringLiteral("Проверять сертификат сервера"); }
inline QString tlsUnchecked() { return QStringLiteral("Не проверять сертификат"); }
inline QString tlsLocal()
{
    // Explains why the choice about certificates is missing for a local server: the connection
    // does not leave the computer, so there is nobody in between whose identity would have to be
    // checked.
    return QStringLiteral("Сервер на этом компьютере: соединение не выходит в сеть, проверка сертификата не нужна.");
}
inline QString uncheckedWarning()
{
    // Encryption alone does not prove who is at the other end. Without the certificate check a
    // false server gets an encrypted connection too, and the password with it. The short label
    // tlsUnchecked() cannot say this, so the warning belongs next to that choice.
    return QStringLiteral("Без проверки сертификата соединение шифруется, но подменивший сервер в сети "
                          "увидит пароль и все данные магазина. Выбирайте это, только если в сети нет "
                          "посторонних.");
}
inline QString caFile() { return QStringLiteral("Сертификат центра сертификации"); }
inline QString caSystem() { return QStringLiteral("Системные сертификаты"); }
inline QString chooseCa() { return QStringLiteral("Выбрать файл…"); }
inline QString useSystemCa() { return QStringLiteral("Системные"); }
// Two filters separated by ";;", which is how Qt splits them, each with its patterns in brackets.
// The second shows every file, for certificates saved with another ending.
inline QString caFilter() { return QStringLiteral("Сертификаты (*.crt *.pem *.cer);;Все файлы (*)"); }
inline QString check() { return QStringLiteral("Проверить соединение"); }
inline QString checking() { return QStringLiteral("Проверяю соединение…"); }
inline QString connected() { return QStringLiteral("Соединение установлено"); }
inline QString save() { return QStringLiteral("Сохранить"); }
inline QString savedAtNextStart()
{
    // Saving does not move the running program to the other database. Until the restart it goes on
    // working with the present one, and what is entered meanwhile goes there.
    return QStringLiteral("Сохранено. Программа перейдёт на выбранную базу при следующем запуске.");
}
inline QString notSaved(const QString &detail) { return QStringLiteral("Не удалось сохранить: %1").arg(detail); }
// The comma is refused because PostgreSQL's client library reads it as a separator between several
// hosts. A name with a comma would silently mean two servers.
inline QString badHost() { return QStringLiteral("Укажите имя или адрес сервера без пробелов и запятых"); }
// A port is a 16-bit number, which gives the upper bound 65535, and 0 is no port one can connect
// to. The same sentence serves for text that is no number at all.
inline QString badPort() { return QStringLiteral("Порт: число от 1 до 65535"); }
inline QString badDatabase() { return QStringLiteral("Укажите имя базы данных"); }
inline QString badUser() { return QStringLiteral("Укажите пользователя"); }
inline QString badPassword() { return QStringLiteral("В пароле не может быть переносов строки и управляющих символов"); }
inline QString caFileMissing(const QString &path) { return QStringLiteral("Нет файла сертификата: %1").arg(path); }
inline QString noSystemCertificates()
{
    // The choice caSystem() depends on the system having such certificates. When none are found
    // the way out is a file of one's own, which is why this message names that step.
    return QStringLiteral("Системные сертификаты не найдены: выберите файл сертификата центра сертификации");
}
inline QString passwordNotStored(const QString &path)
{
    return QStringLiteral("Не удалось записать файл паролей %1").arg(path);
}
inline QString startTitle() { return QStringLiteral("Нет связи с сервером базы данных"); }
inline QString startText(const QString &where)
{
    // Reassures first and then advises: the data are on the server, and their absence here is no
    // loss. That keeps the user from starting a new shop or restoring a copy when just the network
    // is down.
    return QStringLiteral("Программа настроена на работу с сервером %1. Данные магазина хранятся там, "
                          "на этом компьютере ничего не потеряно. Проверьте, что сервер включён и сеть "
                          "работает, и повторите.")
        .arg(where);
}
inline QString retry() { return QStringLiteral("Повторить"); }
inline QString openSettings() { return QStringLiteral("Открыть настройки"); }
inline QString quit() { return QStringLiteral("Выйти"); }
inline QString settingsTitle() { return QStringLiteral("Настройки базы данных"); }
inline QString back() { return QStringLiteral("Назад"); }
inline QString startAgain() { return QStringLiteral("Подключиться"); }
} // namespace engineTab
// Price labels and the shop's own barcodes.
namespace labels {
inline QString print() { return QStringLiteral("Печать ценников"); }
inline QString createBarcode() { return QStringLiteral("Создать штрихкод"); }
inline QString postAndPrint() { return QStringLiteral("Провести и напечатать ценники"); }
inline QString template_() { return QStringLiteral("Шаблон"); }
inline QString copies() { return QStringLiteral("Копий каждого"); }
// A sheet of labels may be partly used already. With the first five places empty, printing starts
// at position 6, so positions are counted from one as a person would count them.
inline QString start() { return QStringLiteral("Начать с позиции на листе"); }
inline QString printer() { return QStringLiteral("Принтер"); }
inline QString preview() { return QStringLiteral("Предпросмотр"); }
inline QString printButton() { return QStringLiteral("Печатать"); }
inline QString roll58x40() { return QStringLiteral("Рулон 58×40 мм"); }
inline QString roll43x25() { return QStringLiteral("Рулон 43×25 мм"); }
inline QString roll30x20() { return QStringLiteral("Рулон 30×20 мм"); }
// The 24 in brackets is 3 × 8 written as text, and 44 in the next key is 4 × 11. Nothing
// calculates them here, so a different grid means changing both the grid and the count.
inline QString sheet3x8() { return QStringLiteral("Лист A4, 3×8 (24 ценника)"); }
inline QString sheet4x11() { return QStringLiteral("Лист A4, 4×11 (44 ценника)"); }
// What each size keeps when the label is small.
inline QString holdsAll() { return QStringLiteral("Название в две строки, автор, вариант, цена, штрихкод"); }
// Says what is left out as well as what stays, since a smaller label cannot hold everything. The
// three descriptions belong to the drawing of each size, so moving an item there makes them
// untrue.
inline QString holdsMedium() { return QStringLiteral("Название и автор по строке, цена, штрихкод; без варианта"); }
inline QString holdsSmall() { return QStringLiteral("Цена и штрихкод, название в одну строку; без автора и варианта"); }
// On sheets of 24, 50 labels need three pages: "Ценников: 50, страниц: 3". The first arg call
// fills the labels and the second the pages; with their order reversed the two numbers would trade
// places.
inline QString summary(int labels, int pages) { return QStringLiteral("Ценников: %1, страниц: %2").arg(labels).arg(pages); }
inline QString sent(int labels) { return QStringLiteral("Ценники отправлены на печать: %1").arg(labels); }
inline QString nothing() { return QStringLiteral("Нет товаров для ценников: выберите строки в списке"); }
// Counts the goods without a barcode and says where to create one. It goes with labels that can
// still be printed, while nothing() is for a selection that yields no labels at all.
inline QString noBarcode(int count) { return QStringLiteral("Без штрихкода: %1 (создайте его в карточке товара)").arg(count); }
// Refusals.
inline QString tooWide(const QString &code, const QString &size)
{
    // The label is too narrow for a code of this length, whatever the printer. tooFine() concerns
    // the printer: its dots are too coarse for the thin bars. Both advise a larger label, but a
    // better printer helps in the second case alone.
    return QStringLiteral("Штрихкод %1 не поместится на ценник «%2» так, чтобы сканер его прочёл: выберите ценник крупнее").arg(code, size);
}
inline QString tooFine(const QString &code, const QString &size)
{
    return QStringLiteral("Штрихкод %1 на ценнике «%2» выйдет слишком мелким для этого принтера: выберите ценник крупнее").arg(code, size);
}
inline QString notEncodable(const QString &code)
{
    return QStringLiteral("Штрихкод %1 нельзя напечатать: в нём есть знаки, которых нет в штрихкодах (только латиница, цифры и знаки)").arg(code);
}
// The 20 at the beginning is written into the text and has to agree with the code that hands out
// the numbers. Codes are not reused by waiting, so trying again does not help.
inline QString rangeFull() { return QStringLiteral("Свободные штрихкоды магазина (начинаются с 20) закончились"); }
inline QString notCreated(const QString &detail) { return QStringLiteral("Не удалось создать штрихкод: %1").arg(detail); }
inline QString notPrinted(const QString &detail) { return QStringLiteral("Не удалось напечатать ценники: %1").arg(detail); }
inline QString notLoaded(const QString &detail) { return QStringLiteral("Не удалось загрузить товары для ценников: %1").arg(detail); }
} // namespace labels
// Printing: the printer's choice, the preview, what a job that did not go out says.
namespace printing {
inline QString printer() { return QStringLiteral("Принтер"); }
inline QString pdfFile() { return QStringLiteral("PDF-файл"); }
// Keeps a remembered printer in the list even when the system no longer has it, so the earlier
// choice stays visible. printerGone() is the refusal if printing is tried all the same.
inline QString printerAbsent(const QString &name) { return QStringLiteral("%1 (не найден)").arg(name); }
inline QString chooseFile() { return QStringLiteral("Выбрать файл"); }
inline QString otherFile() { return QStringLiteral("Другой файл"); }
inline QString pdfTitle() { return QStringLiteral("Сохранить в PDF"); }
inline QString pdfFilter() { return QStringLiteral("PDF (*.pdf)"); }
inline QString print() { return QStringLiteral("Печать"); }
inline QString sent() { return QStringLiteral("Отправлено на печать"); }
inline QString savedToFile(const QString &path) { return QStringLiteral("Сохранено в файл %1").arg(path); }
// Refusals.
inline QString noPage() { return QStringLiteral("не задан размер страницы"); }
// One of the short causes for notPrinted(): together they read "Не удалось напечатать: не выбран
// принтер". They begin in lower case and have no full stop for that reason.
inline QString noPrinter() { return QStringLiteral("не выбран принтер"); }
inline QString noPdfPath() { return QStringLiteral("не выбран файл PDF"); }
inline QString printerGone(const QString &name) { return QStringLiteral("принтер «%1» не найден в системе").arg(name); }
inline QString printerRefused() { return QStringLiteral("принтер не принял задание"); }
inline QString notPrinted(const QString &reason) { return QStringLiteral("Не удалось напечатать: %1").arg(reason); }
inline QString choiceNotLoaded(const QString &detail) { return QStringLiteral("Не удалось загрузить выбор принтера: %1").arg(detail); }
// Separate from a failure to print: the job may have gone out although the choice was not stored.
// The user then has to choose the printer again next time, but need not repeat the printing.
inline QString choiceNotSaved(const QString &detail) { return QStringLiteral("Не удалось запомнить выбор принтера: %1").arg(detail); }
} // namespace printing

// The printed receipt of a sale or a return, and what the shop settings and the cash desk say of it.
namespace slip {
inline QString saleTitle(const QString &number) { return QStringLiteral("Товарный чек № %1").arg(number); }
inline QString returnTitle(const QString &number) { return QStringLiteral("Возврат товара № %1").arg(number); }
// The second line of a return slip, naming the sale it belongs to. withoutSale() takes its place
// when there is none, so every return says which of the two it is.
inline QString ofSale(const QString &number) { return QStringLiteral("по товарному чеку № %1").arg(number); }
inline QString withoutSale() { return QStringLiteral("без чека"); }
inline QString inn(const QString &number) { return QStringLiteral("ИНН %1").arg(number); }
// Both values come formatted: "2" and "350,00" give "2 × 350,00". The sign is the real
// multiplication sign, not the letter x, so the font of the receipt has to contain it.
inline QString qtyTimesPrice(const QString &qty, const QString &price) { return QStringLiteral("%1 × %2").arg(qty, price); }
inline QString lineDiscount() { return QStringLiteral("Скидка"); }
inline QString lineAmount() { return QStringLiteral("Сумма"); }
inline QString subtotal() { return QStringLiteral("Сумма без скидки"); }
inline QString receiptDiscount() { return QStringLiteral("Скидка на чек"); }
inline QString total() { return QStringLiteral("Итого"); }
inline QString refundTotal() { return QStringLiteral("Возвращено"); }
inline QString cash() { return QStringLiteral("Наличными"); }
inline QString received() { return QStringLiteral("Получено"); }
inline QString change() { return QStringLiteral("Сдача"); }
inline QString card() { return QStringLiteral("Картой"); }
inline QString refundCash() { return QStringLiteral("Наличными"); }
// Money goes back "На карту", while card() says "Картой" for a payment by card. In cash both
// directions read "Наличными", yet refundCash() is a key of its own, so either wording can change
// alone.
inline QString refundCard() { return QStringLiteral("На карту"); }
inline QString cashier() { return QStringLiteral("Кассир"); }
inline QString thanks() { return QStringLiteral("Спасибо за покупку!"); }
// The cash desk, the history and the return.
inline QString print() { return QStringLiteral("Печать чека"); }
inline QString printReturn() { return QStringLiteral("Печать возврата"); }
inline QString previewTitle() { return QStringLiteral("Печать чека"); }
inline QString paper() { return QStringLiteral("Бумага"); }
inline QString roll58() { return QStringLiteral("58 мм"); }
inline QString roll80() { return QStringLiteral("80 мм"); }
inline QString a4() { return QStringLiteral("A4"); }
inline QString notFound() { return QStringLiteral("чек не найден"); }
inline QString notLoaded(const QString &detail) { return QStringLiteral("Не удалось подготовить чек к печати: %1").arg(detail); }
// The shop settings.
inline QString address() { return QStringLiteral("Адрес"); }
inline QString innLabel() { return QStringLiteral("ИНН"); }
inline QString innHint() { return QStringLiteral("10 или 12 цифр; печатается в чеке"); }
// A Russian taxpayer number has 10 digits for a company and 12 for a person, so 11 is wrong
// although it lies between the two. The check is for two exact lengths, not for a range.
inline QString innInvalid() { return QStringLiteral("ИНН — это 10 или 12 цифр"); }
inline QString printAfterSale() { return QStringLiteral("Печатать чек после каждой продажи"); }
inline QString save() { return QStringLiteral("Сохранить"); }
inline QString saved() { return QStringLiteral("Данные магазина сохранены"); }
inline QString notSaved(const QString &detail) { return QStringLiteral("Не удалось сохранить данные магазина: %1").arg(detail); }
inline QString detailsNotLoaded(const QString &detail) { return QStringLiteral("Не удалось загрузить данные магазина: %1").arg(detail); }
} // namespace slip
// The stocktake: counting the shelves and posting the differences.
namespace stocktake {
inline QString nav() { return QStringLiteral("Инвентаризация"); }
inline QString title() { return QStringLiteral("Инвентаризация"); }
// The note of the receipt and of the movements a posted count leaves in the ledger.
inline QString documentNote() { return QStringLiteral("Инвентаризация"); }
inline QString start() { return QStringLiteral("Начать инвентаризацию"); }
inline QString scopeLabel() { return QStringLiteral("Что считаем"); }
inline QString scopeShop() { return QStringLiteral("Весь магазин"); }
inline QString scopeCategory() { return QStringLiteral("Одна категория"); }
// Limits the count to what was scanned, so goods that nobody scanned are left out. With the other
// two scopes they are part of the count and turn up as uncounted lines in postConfirm.
inline QString scopeScanned() { return QStringLiteral("Только отсканированное"); }
inline QString category() { return QStringLiteral("Категория"); }
inline QString number(qint64 id) { return QStringLiteral("Инвентаризация № %1").arg(id); }
// One of three states: a count is open until it is either posted or cancelled. notOpen() answers
// an attempt to change it after that, so neither of the two ends can be undone.
inline QString statusOpen() { return QStringLiteral("Идёт подсчёт"); }
inline QString statusPosted() { return QStringLiteral("Проведена"); }
inline QString statusCancelled() { return QStringLiteral("Отменена"); }
inline QString started() { return QStringLiteral("Начата"); }
inline QString startedBy() { return QStringLiteral("Кто начал"); }
inline QString closed() { return QStringLiteral("Завершена"); }
inline QString scope() { return QStringLiteral("Охват"); }
inline QString status() { return QStringLiteral("Состояние"); }
inline QString lines() { return QStringLiteral("Строк"); }
inline QString noCounts() { return QStringLiteral("Инвентаризаций пока не было"); }
inline QString open() { return QStringLiteral("Открыть"); }
inline QString back() { return QStringLiteral("К списку"); }
inline QString product() { return QStringLiteral("Товар"); }
inline QString barcode() { return QStringLiteral("Штрихкод"); }
inline QString expected() { return QStringLiteral("Учёт"); }
inline QString counted() { return QStringLiteral("Факт"); }
inline QString difference() { return QStringLiteral("Разница"); }
inline QString scanHint() { return QStringLiteral("Сканируйте товары: каждый скан добавляет одну штуку"); }
// Tells the person counting that the recorded stock is hidden on purpose. A known figure tempts
// people to confirm it, so showing expected() on this screen would contradict the hint.
inline QString blindHint() { return QStringLiteral("Считайте всё, что на полке: учётные остатки не показываются"); }
inline QString typedQty() { return QStringLiteral("Количество"); }
inline QString setQty() { return QStringLiteral("Указать количество"); }
inline QString unknownTitle() { return QStringLiteral("Не найдено в каталоге"); }
inline QString unknownLine(const QString &code, qint64 scans)
{
    // The code is kept as text, so leading zeros stay visible and can be compared with the
    // package. The second figure tells how often it was scanned, which helps when the goods are
    // added to the catalogue later.
    return QStringLiteral("%1 — не найдено в каталоге (сканов: %2)").arg(code).arg(scans);
}
inline QString quickAdd() { return QStringLiteral("Добавить в каталог"); }
inline QString shortfall() { return QStringLiteral("Недостача"); }
inline QString surplus() { return QStringLiteral("Излишек"); }
inline QString totalsLine(const QString &qty, const QString &purchase, const QString &sale)
{
    // One line serves both shortfall() and surplus(): the quantity, then its value at purchase and
    // at sale prices. For "4", "800 ₽" and "1 400 ₽" it reads "4 шт. · по закупке 800 ₽ · по
    // продаже 1 400 ₽".
    return QStringLiteral("%1 шт. · по закупке %2 · по продаже %3").arg(qty, purchase, sale);
}
inline QString post() { return QStringLiteral("Провести"); }
inline QString cancel() { return QStringLiteral("Отменить инвентаризацию"); }
inline QString exportXlsx() { return QStringLiteral("Выгрузить в Excel"); }
inline QString exportStem() { return QStringLiteral("инвентаризация"); }
inline QString sheet() { return QStringLiteral("Инвентаризация"); }
inline QString postConfirm(qint64 uncounted)
{
    // With nothing left uncounted the plain question is enough, and a sentence about "0" positions
    // would only confuse.
    if (uncounted == 0)
        return QStringLiteral("Провести инвентаризацию? Недостачи будут списаны, излишки оприходованы.");
    // Uncounted goods are posted with a fact of 0, which writes off their whole stock. With 3 of
    // them the text names the 3 and the consequence before it asks, because the loss would
    // otherwise be seen only after posting.
    return QStringLiteral("Не посчитано позиций: %1. Они будут проведены с фактом 0 и списаны. "
                          "Провести инвентаризацию?")
        .arg(uncounted);
}
inline QString cancelConfirm() { return QStringLiteral("Отменить инвентаризацию? Остатки не изменятся."); }
inline QString posted() { return QStringLiteral("Инвентаризация проведена"); }
inline QString cancelled() { return QStringLiteral("Инвентаризация отменена"); }
inline QString openCounts(qint64 n) { return QStringLiteral("Незавершённых: %1").arg(n); }
// Refusals.
inline QString notOpen() { return QStringLiteral("Эта инвентаризация уже завершена"); }
// Zero is a valid result of counting an empty shelf; it is not the same as a line nobody counted.
// Negative numbers and text are refused.
inline QString badQty() { return QStringLiteral("Количество должно быть числом не меньше нуля"); }
inline QString categoryNeeded() { return QStringLiteral("Выберите категорию для подсчёта"); }
inline QString uncountedNotConfirmed()
{
    // The refusal when a count with uncounted lines is posted without the confirmation that
    // postConfirm asks for. The check therefore stands behind the question too, and a caller that
    // skips the question is stopped.
    return QStringLiteral("Есть непосчитанные позиции: подтвердите, что их нет на месте");
}
inline QString notLoaded(const QString &detail)
{
    return QStringLiteral("Не удалось загрузить инвентаризацию: %1").arg(detail);
}
inline QString notSaved(const QString &detail) { return QStringLiteral("Не удалось сохранить подсчёт: %1").arg(detail); }
} // namespace stocktake


// Moving a shop between the file and the database server, and the server's backups.
namespace shopTransfer {
inline QString moveButton() { return QStringLiteral("Перенести данные на сервер"); }
inline QString exportButton() { return QStringLiteral("Выгрузить данные сервера в файл"); }
inline QString moveTitle() { return QStringLiteral("Перенос данных на сервер"); }
inline QString exportTitle() { return QStringLiteral("Выгрузка данных сервера в файл"); }
inline QString moveIntro()
{
    // Names the two conditions of the move: the target is empty, and the source stays as it is.
    // serverHoldsShop() is the refusal when the first is not met.
    return QStringLiteral("Все данные этого компьютера будут скопированы в пустую базу данных на сервере. "
                          "Файл на этом компьютере не изменится.");
}
inline QString exportIntro(const QString &path)
{
    // The file named here has to be new; fileExists() refuses a name that is taken. An export can
    // thus never replace an older one.
    return QStringLiteral("Все данные магазина с сервера будут записаны в новый файл %1. На сервере ничего не изменится.")
        .arg(path);
}
inline QString start() { return QStringLiteral("Перенести"); }
inline QString preparing() { return QStringLiteral("Подготовка к копированию…"); }
inline QString close() { return QStringLiteral("Закрыть"); }
inline QString copying(const QString &table, qint64 done, qint64 total)
{
    // Expects the readable name from tableTitle(), not the table's own: "sales" with 500 of 2000
    // rows becomes "Копирование: продажи (500 из 2000 строк)". The numbers refer to rows.
    return QStringLiteral("Копирование: %1 (%2 из %3 строк)").arg(table).arg(done).arg(total);
}
inline QString checking() { return QStringLiteral("Проверка: количество строк и остатки по движениям"); }
inline QString moved(qint64 rows, double seconds)
{
    // The time is rounded to one decimal and its point turned into the comma usual in Russian:
    // 12.34 becomes "12.3" and then "12,3". The replacement acts on that number alone, before it
    // is inserted, so it cannot touch the sentence. With 48210 rows the text ends in "48210 строк
    // за 12,3 с".
    return QStringLiteral("Данные перенесены на сервер: %1 строк за %2 с")
        .arg(rows)
        .arg(QString::number(seconds, 'f', 1).replace(u'.', u','));
}
inline QString exported(const QString &path) { return QStringLiteral("Данные сервера выгружены в файл %1").arg(path); }
// Refusals.
inline QString serverHoldsShop()
{
    return QStringLiteral("На сервере уже есть данные магазина: переносить можно только в пустую базу данных");
}
inline QString versionsDiffer()
{
    // Both sides must have the same database version, because rows are copied table by table into
    // matching columns. The remedy is the same program on all tills, not a repair of the data.
    return QStringLiteral("Версии базы данных в файле и на сервере различаются: обновите программу на всех кассах");
}
inline QString unknownTable(const QString &table)
{
    // A table this program does not know cannot be copied, and leaving it out silently would lose
    // its rows. The move is refused instead, and the table is named.
    return QStringLiteral("В базе есть неизвестная таблица «%1»: её создала более новая версия программы").arg(table);
}
inline QString countsDiffer(const QString &table, qint64 from, qint64 to)
{
    // The text names the copy first and the source second, while the parameters come the other way
    // round, so "to" is inserted before "from". With 120 rows in the source and 118 in the copy it
    // says "118 строк вместо 120".
    return QStringLiteral("Копия не совпала с источником: в таблице «%1» %2 строк вместо %3").arg(table).arg(to).arg(from);
}
inline QString moneyDiffers() { return QStringLiteral("Суммы продаж и оплат в копии не совпали с источником"); }
inline QString totalsDiffer(qint64 variants)
{
    // Equal row counts do not prove equal stock. This check adds up the movements and compares
    // them with the recorded stock, and the number tells how many variants differ.
    return QStringLiteral("Остатки не совпали с движениями у %1 вариантов товаров").arg(variants);
}
inline QString moveFailed(const QString &detail)
{
    // Promises that the server is unchanged, which holds when the copying is undone as a whole
    // after a failure. exportFailed() makes no such statement, since an export does not write to
    // the server.
    return QStringLiteral("Данные не перенесены, на сервере ничего не изменилось: %1").arg(detail);
}
inline QString exportFailed(const QString &detail)
{
    return QStringLiteral("Данные не выгружены: %1").arg(detail);
}
inline QString fileExists(const QString &path)
{
    return QStringLiteral("Файл %1 уже существует: выберите другое имя").arg(path);
}
// The server's backups.
inline QString serverOwnBackups() { return QStringLiteral("На сервере действуют его собственные резервные копии"); }
inline QString serverDumps()
{
    return QStringLiteral("Копии данных сервера снимаются программой pg_dump и хранятся в папке ниже.");
}
inline QString dumpToolMissing() { return QStringLiteral("Не найдены программы pg_dump и pg_restore"); }
inline QString dumpFailed(const QString &detail) { return QStringLiteral("Копия с сервера не снята: %1").arg(detail); }
inline QString restoreFailed(const QString &detail)
{
    // Used where a restore was tried and taken back. restoreNotChecked() comes earlier, when the
    // copy fails its check and the restore has not begun.
    return QStringLiteral("Копия не восстановлена, данные на сервере не изменились: %1").arg(detail);
}
inline QString restoreNotChecked(const QString &detail)
{
    return QStringLiteral("Копия не прошла проверку: %1").arg(detail);
}
// What the progress calls each table.
inline QString tableTitle(const QString &table)
{
    // Built once at the first call and only read afterwards. A hash has no order, so the sequence
    // of the lines has no effect on the order of copying. A table added to the database needs a
    // line here to be shown in Russian.
    static const QHash<QString, QString> titles {
        { QStringLiteral("settings"), QStringLiteral("настройки") },
        { QStringLiteral("users"), QStringLiteral("пользователи") },
        { QStringLiteral("categories"), QStringLiteral("категории") },
        { QStringLiteral("suppliers"), QStringLiteral("поставщики") },
        { QStringLiteral("custom_fields"), QStringLiteral("дополнительные поля") },
        { QStringLiteral("products"), QStringLiteral("товары") },
        { QStringLiteral("variants"), QStringLiteral("варианты товаров") },
        { QStringLiteral("custom_field_values"), QStringLiteral("значения полей") },
        { QStringLiteral("receipts"), QStringLiteral("приёмки") },
        { QStringLiteral("receipt_items"), QStringLiteral("строки приёмок") },
        { QStringLiteral("shifts"), QStringLiteral("смены") },
        { QStringLiteral("cash_moves"), QStringLiteral("внесения и изъятия") },
        { QStringLiteral("sales"), QStringLiteral("продажи") },
        { QStringLiteral("sale_items"), QStringLiteral("строки продаж") },
        { QStringLiteral("sale_payments"), QStringLiteral("оплаты") },
        { QStringLiteral("returns"), QStringLiteral("возвраты") },
        { QStringLiteral("return_items"), QStringLiteral("строки возвратов") },
        { QStringLiteral("counts"), QStringLiteral("инвентаризации") },
        { QStringLiteral("count_lines"), QStringLiteral("строки инвентаризаций") },
        { QStringLiteral("count_unknown"), QStringLiteral("неизвестные коды инвентаризаций") },
        { QStringLiteral("stock_movements"), QStringLiteral("движения товаров") },
        { QStringLiteral("stock_totals"), QStringLiteral("остатки") },
        { QStringLiteral("stock_live"), QStringLiteral("остатки для списка товаров") },
    };
    // The second argument is the answer for a missing key, here the table's own name: "sales"
    // gives "продажи", while an unlisted "audit" stays "audit". Progress can thus be shown for any
    // table, without an empty place in the sentence.
    return titles.value(table, table);
}
} // namespace shopTransfer

} // namespace texts
