/*
 * Fills a catalogue that holds no products with an invented bookshop: products with their variants
 * and prices, then day after day of deliveries, sales, shifts and write-offs up to an end moment.
 * DemoShop::fill() drives a ShopFill through its steps, and each step leans on what the earlier
 * ones left in the shared vector of variants. That vector mirrors the stock in memory, so a sale
 * or write-off is invented from copies that are there and then posted through the storage
 * functions. Random choices come from one seeded generator, so an added, dropped or moved draw
 * changes whatever is generated after it. BatchedWrites cuts the work into transactions between
 * whole documents.
 */
#include "core/demo/demo_shop.h"

#include "core/base/clock.h"
#include "core/base/texts.h"
#include "core/scanning/barcode_forms.h"
#include "core/storage/catalogue_batch.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/document_time.h"
#include "core/storage/settings_repository.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

// The words below are the sample shop's own data, not texts of the interface: they are stored as
// titles, names and notes, as a user would have typed them.

namespace {

// Chooses the form of the adjective that agrees with a noun. The nominative needs three forms, the
// genitive two, because masculine and neuter share one.
enum Gender { Masc, Fem, Neut };

// genMasc serves neuter nouns too, which is why there is no fifth form for them.
struct Adjective {
    const char16_t *masc, *fem, *neut, *genMasc, *genFem;
};

// The gender must match the noun, as it alone decides which adjective form is put before it.
struct Noun {
    const char16_t *nom, *gen;
    Gender gender;
};

// Rows are drawn by index, so adding, removing or moving one changes the titles that a given seed
// produces.
const Adjective kAdjectives[] = {
    { u"Тихий", u"Тихая", u"Тихое", u"тихого", u"тихой" },
    { u"Старый", u"Старая", u"Старое", u"старого", u"старой" },
    { u"Морской", u"Морская", u"Морское", u"морского", u"морской" },
    { u"Северный", u"Северная", u"Северное", u"северного", u"северной" },
    { u"Зимний", u"Зимняя", u"Зимнее", u"зимнего", u"зимней" },
    { u"Последний", u"Последняя", u"Последнее", u"последнего", u"последней" },
    { u"Забытый", u"Забытая", u"Забытое", u"забытого", u"забытой" },
    { u"Белый", u"Белая", u"Белое", u"белого", u"белой" },
    { u"Золотой", u"Золотая", u"Золотое", u"золотого", u"золотой" },
    { u"Далёкий", u"Далёкая", u"Далёкое", u"далёкого", u"далёкой" },
    { u"Лесной", u"Лесная", u"Лесное", u"лесного", u"лесной" },
    { u"Летний", u"Летняя", u"Летнее", u"летнего", u"летней" },
    { u"Ночной", u"Ночная", u"Ночное", u"ночного", u"ночной" },
    { u"Тайный", u"Тайная", u"Тайное", u"тайного", u"тайной" },
    { u"Синий", u"Синяя", u"Синее", u"синего", u"синей" },
    { u"Снежный", u"Снежная", u"Снежное", u"снежного", u"снежной" },
    { u"Весёлый", u"Весёлая", u"Весёлое", u"весёлого", u"весёлой" },
    { u"Каменный", u"Каменная", u"Каменное", u"каменного", u"каменной" },
    { u"Серебряный", u"Серебряная", u"Серебряное", u"серебряного", u"серебряной" },
    { u"Одинокий", u"Одинокая", u"Одинокое", u"одинокого", u"одинокой" },
    { u"Южный", u"Южная", u"Южное", u"южного", u"южной" },
    { u"Хрустальный", u"Хрустальная", u"Хрустальное", u"хрустального", u"хрустальной" },
};

// Both cases are needed: titles of the "adjective noun" pattern use the nominative, those that
// follow a head word use the genitive.
const Noun kNouns[] = {
    { u"сад", u"сада", Masc },
    { u"река", u"реки", Fem },
    { u"озеро", u"озера", Neut },
    { u"остров", u"острова", Masc },
    { u"звезда", u"звезды", Fem },
    { u"город", u"города", Masc },
    { u"дорога", u"дороги", Fem },
    { u"море", u"моря", Neut },
    { u"ветер", u"ветра", Masc },
    { u"ночь", u"ночи", Fem },
    { u"лес", u"леса", Masc },
    { u"маяк", u"маяка", Masc },
    { u"берег", u"берега", Masc },
    { u"сердце", u"сердца", Neut },
    { u"зима", u"зимы", Fem },
    { u"дом", u"дома", Masc },
    { u"мост", u"моста", Masc },
    { u"гавань", u"гавани", Fem },
    { u"птица", u"птицы", Fem },
    { u"сова", u"совы", Fem },
    { u"поле", u"поля", Neut },
    { u"небо", u"неба", Neut },
    { u"письмо", u"письма", Neut },
    { u"голос", u"голоса", Masc },
    { u"улица", u"улицы", Fem },
    { u"мельница", u"мельницы", Fem },
};

// Reads up to the terminating zero, so it takes literals from the tables above and not pieces of a
// longer buffer.
QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// The array's length is deduced from its type, so a table can grow without a count to keep in
// step. bounded() excludes its upper limit, which keeps the index within 0 to N - 1.
template <typename T, size_t N> const T &pick(QRandomGenerator &rng, const T (&items)[N])
{
    return items[rng.bounded(int(N))];
}

// The list must hold at least one item, because an empty one has no valid index to return.
QString pickText(QRandomGenerator &rng, const QStringList &items)
{
    return items.at(rng.bounded(int(items.size())));
}

// "Тихий сад", "Тихая река".
QString adjectiveNoun(QRandomGenerator &rng)
{
    // Adjective and noun are drawn in two statements, not inside one expression, so the order of
    // the two draws is fixed.
    const Adjective &a = pick(rng, kAdjectives);
    const Noun &n = pick(rng, kNouns);
    const char16_t *form = n.gender == Masc ? a.masc : n.gender == Fem ? a.fem : a.neut;
    return text(form) + u' ' + text(n.nom);
}

// "старого маяка", "белой совы".
QString genitivePhrase(QRandomGenerator &rng)
{
    const Adjective &a = pick(rng, kAdjectives);
    const Noun &n = pick(rng, kNouns);
    // Neuter falls in with masculine here: "озеро" gives "тихого озера", while "река" gives "тихой
    // реки".
    return text(n.gender == Fem ? a.genFem : a.genMasc) + u' ' + text(n.gen);
}

// Also the key of the maps for categories, article numbers and author pools. A new kind needs a
// row in kKinds to be drawn, and a branch in bookTitle() unless it gets its title elsewhere.
enum class Kind {
    Classic,
    Prose,
    Detective,
    Fantasy,
    Children,
    Poetry,
    NonFiction,
    History,
    Cooking,
    Travel,
    Stationery
};

// One row holds what the generator needs to know about a kind; the functions below take a pointer
// to it rather than the bare kind.
struct KindInfo {
    Kind kind;
    const char16_t *category;
    const char16_t *skuCode;
    int weight; // share of the catalogue, in parts of the sum
    int priceFrom, priceTo; // sale price of the hard cover, roubles
    int twoCoversPercent;
    // Filled from the front: describe() counts entries up to the first -1, so one placed after a
    // gap would not be drawn. A book's kind needs at least one publisher; stationery has none and
    // skips that step.
    std::array<int, 3> publishers; // indexes into kPublishers, -1 for none
};

// The weights add up to 100 at present, so they read as percentages, but addCatalogue() sums them
// itself and they may add up to something else.
const KindInfo kKinds[] = {
    { Kind::Classic, u"Классика", u"КЛС", 12, 250, 650, 35, { 0, 2, -1 } },
    { Kind::Prose, u"Современная проза", u"ПРЗ", 20, 450, 950, 20, { 1, 3, 5 } },
    { Kind::Detective, u"Детективы", u"ДЕК", 14, 350, 750, 15, { 1, 2, -1 } },
    { Kind::Fantasy, u"Фантастика", u"ФАН", 12, 400, 900, 20, { 3, 1, -1 } },
    { Kind::Children, u"Детская литература", u"ДЕТ", 14, 250, 700, 10, { 4, 2, -1 } },
    { Kind::Poetry, u"Поэзия", u"ПОЭ", 4, 300, 700, 10, { 5, 0, -1 } },
    { Kind::NonFiction, u"Нон-фикшн", u"НОН", 9, 600, 1500, 15, { 6, -1, -1 } },
    { Kind::History, u"История", u"ИСТ", 5, 550, 1400, 20, { 6, -1, -1 } },
    { Kind::Cooking, u"Кулинария", u"КУЛ", 4, 700, 1800, 0, { 7, -1, -1 } },
    { Kind::Travel, u"Путешествия", u"ПУТ", 3, 500, 1200, 0, { 8, -1, -1 } },
    { Kind::Stationery, u"Канцелярия", u"КАН", 3, 60, 450, 0, { -1, -1, -1 } },
};

struct Publisher {
    const char16_t *name;
    // Must stay two digits long and differ between publishers: the length makes the barcode come
    // out right, the difference keeps the publishers' number ranges apart.
    const char *registrant; // two digits after the Russian group 978-5
    // Index into kSuppliers, and so into ShopFill::supplierIds, which is filled in the same order;
    // not an id of the database.
    int supplier;
};

const Publisher kPublishers[] = {
    { u"Северное слово", "41", 0 },
    { u"Белый парус", "52", 0 },
    { u"Книжный двор", "63", 0 },
    { u"Полярная звезда", "74", 0 },
    { u"Светлячок", "85", 1 },
    { u"Лист и перо", "86", 2 },
    { u"Наука и мысль", "97", 2 },
    { u"Вкусная книга", "38", 2 },
    { u"Дом путешествий", "29", 2 },
};

struct SupplierInfo {
    const char16_t *name, *phone, *note;
};

// The order of rows matters: publishers refer to them by position, and addProduct() gives
// stationery to the row with index 1.
const SupplierInfo kSuppliers[] = {
    { u"ООО «Книжный мир»", u"+7 900 000-12-34", u"Поставки по вторникам и пятницам" },
    { u"ИП Воронцова А. С.", u"+7 900 000-56-78", u"Детская литература и канцелярия" },
    { u"Торговый дом «Литера»", u"+7 900 000-90-12", u"" },
};

// Authors whose books every bookshop keeps, with their titles.
struct Classic {
    const char16_t *author;
    // Must not be empty, as describe() picks one of them by index.
    QStringList titles;
};

// Built on the first call and kept for the rest of the program, so references to its entries stay
// valid.
const QList<Classic> &classics()
{
    static const QList<Classic> list {
        { u"Александр Пушкин",
            { u"Капитанская дочка"_s, u"Евгений Онегин"_s, u"Повести Белкина"_s, u"Сказки"_s } },
        { u"Лев Толстой",
            { u"Война и мир. Том 1"_s, u"Война и мир. Том 2"_s, u"Анна Каренина"_s,
                u"Детство. Отрочество. Юность"_s } },
        { u"Фёдор Достоевский",
            { u"Преступление и наказание"_s, u"Идиот"_s, u"Братья Карамазовы"_s, u"Бесы"_s,
                u"Белые ночи"_s } },
        { u"Антон Чехов", { u"Вишнёвый сад"_s, u"Рассказы"_s, u"Дама с собачкой"_s, u"Палата № 6"_s } },
        { u"Николай Гоголь",
            { u"Мёртвые души"_s, u"Ревизор"_s, u"Вечера на хуторе близ Диканьки"_s,
                u"Петербургские повести"_s } },
        { u"Иван Тургенев", { u"Отцы и дети"_s, u"Записки охотника"_s, u"Первая любовь"_s } },
        { u"Михаил Лермонтов", { u"Герой нашего времени"_s, u"Мцыри"_s, u"Стихотворения"_s } },
        { u"Михаил Булгаков",
            { u"Мастер и Маргарита"_s, u"Собачье сердце"_s, u"Белая гвардия"_s, u"Записки юного врача"_s } },
        { u"Иван Бунин", { u"Тёмные аллеи"_s, u"Жизнь Арсеньева"_s, u"Антоновские яблоки"_s } },
        { u"Анна Ахматова", { u"Стихотворения и поэмы"_s, u"Реквием"_s } },
        { u"Марина Цветаева", { u"Стихотворения"_s } },
        { u"Сергей Есенин", { u"Стихотворения"_s, u"Анна Снегина"_s } },
        { u"Иван Гончаров", { u"Обломов"_s, u"Обыкновенная история"_s } },
        { u"Александр Грибоедов", { u"Горе от ума"_s } },
        { u"Николай Лесков", { u"Левша"_s, u"Очарованный странник"_s } },
        { u"Александр Куприн", { u"Гранатовый браслет"_s, u"Поединок"_s, u"Олеся"_s } },
        { u"Андрей Платонов", { u"Котлован"_s, u"Чевенгур"_s } },
        { u"Александр Блок", { u"Стихотворения"_s, u"Двенадцать"_s } },
    };
    return list;
}

const QStringList kMaleNames { u"Алексей"_s, u"Андрей"_s, u"Борис"_s, u"Дмитрий"_s, u"Евгений"_s, u"Иван"_s,
    u"Илья"_s, u"Максим"_s, u"Михаил"_s, u"Никита"_s, u"Павел"_s, u"Сергей"_s, u"Григорий"_s, u"Олег"_s };
const QStringList kFemaleNames { u"Анна"_s, u"Вера"_s, u"Дарья"_s, u"Екатерина"_s, u"Елена"_s, u"Ирина"_s,
    u"Мария"_s, u"Наталья"_s, u"Ольга"_s, u"Полина"_s, u"Софья"_s, u"Татьяна"_s, u"Юлия"_s, u"Алёна"_s };
// Masculine forms; the feminine adds "а" (or turns "ий" into "ая").
const QStringList kSurnames { u"Соколов"_s, u"Берёзкин"_s, u"Лебедев"_s, u"Воронцов"_s, u"Миронов"_s,
    u"Ершов"_s, u"Громов"_s, u"Полянский"_s, u"Белов"_s, u"Орлов"_s, u"Туманов"_s, u"Зорин"_s, u"Ветров"_s,
    u"Ковалёв"_s, u"Астахов"_s, u"Крылов"_s, u"Рябинин"_s, u"Снегирёв"_s, u"Калинин"_s, u"Гордеев"_s,
    u"Вишневский"_s, u"Малинин"_s, u"Озеров"_s, u"Щеглов"_s };

// One flag decides both the list of first names and the ending of the surname, so the two agree:
// "Соколов" becomes "Соколова", and "Полянский" loses its last two letters and becomes
// "Полянская".
QString modernAuthor(QRandomGenerator &rng)
{
    const bool female = rng.bounded(2) == 0;
    QString surname = pickText(rng, kSurnames);
    if (female)
        surname = surname.endsWith(u"ий") ? surname.chopped(2) + u"ая"_s : surname + u'а';
    return pickText(rng, female ? kFemaleNames : kMaleNames) + u' ' + surname;
}

// Puts a title together from a head and a phrase or topic, or takes a finished one. Classics and
// stationery come back empty, since describe() titles them by other means. Nothing here prevents
// two books from getting the same title.
QString bookTitle(Kind kind, QRandomGenerator &rng)
{
    // The heads stand before a genitive phrase, as in "Тайна старого маяка", so a new one has to
    // govern that case.
    static const QStringList detectiveHeads { u"Тайна"_s, u"Дело"_s, u"Загадка"_s, u"Убийство у"_s,
        u"Секрет"_s };
    static const QStringList fantasyHeads { u"Хроники"_s, u"Легенда"_s, u"Звёзды"_s, u"Хранители"_s,
        u"Врата"_s };
    static const QStringList proseHeads { u"Свет"_s, u"Голос"_s, u"Тень"_s, u"Память"_s, u"Дети"_s };
    static const QStringList childrenHeads { u"Сказки"_s, u"Загадки"_s, u"Песенки"_s, u"Приключения"_s,
        u"Секреты"_s };
    // Complete titles that are used as they are, unlike the heads above.
    static const QStringList animals { u"Приключения ёжика"_s, u"Приключения лисёнка"_s,
        u"Как медвежонок искал весну"_s, u"Котёнок и луна"_s, u"Утёнок идёт в школу"_s,
        u"Азбука для малышей"_s, u"Считалочки"_s, u"Большая книга сказок"_s };
    static const QStringList nonFictionHeads { u"Основы"_s, u"Азбука"_s, u"Секреты"_s, u"Искусство"_s,
        u"Психология"_s, u"Наука"_s };
    // Already in the genitive, to follow a head directly: "Основы фотографии".
    static const QStringList nonFictionTopics { u"фотографии"_s, u"переговоров"_s, u"памяти"_s,
        u"садоводства"_s, u"рисования"_s, u"личных финансов"_s, u"спокойствия"_s, u"программирования"_s,
        u"шахмат"_s, u"каллиграфии"_s, u"публичных выступлений"_s, u"хорошего сна"_s };
    static const QStringList historyHeads { u"История"_s, u"Краткая история"_s, u"Очерки истории"_s };
    static const QStringList historyTopics { u"Древней Руси"_s, u"Петербурга"_s, u"Москвы"_s,
        u"русского флота"_s, u"книгопечатания"_s, u"воздухоплавания"_s, u"Великого шёлкового пути"_s,
        u"русской усадьбы"_s, u"Византии"_s, u"железных дорог"_s, u"часового дела"_s, u"денег"_s };
    // Complete titles; cookingHeads, in contrast, need one of the cuisines after them.
    static const QStringList cookingFixed { u"Выпечка без хлопот"_s, u"Супы на каждый день"_s,
        u"Домашний хлеб"_s, u"Завтраки за 15 минут"_s, u"Постные блюда"_s, u"Домашние заготовки"_s,
        u"Пироги и пирожки"_s };
    static const QStringList cookingHeads { u"Кухня"_s, u"Вкусы"_s, u"Рецепты"_s, u"Сладости"_s };
    static const QStringList cuisines { u"Грузии"_s, u"Италии"_s, u"Японии"_s, u"Кавказа"_s, u"Сибири"_s,
        u"Русского Севера"_s, u"Средиземноморья"_s, u"Франции"_s };
    // In the nominative, because the patterns for travel books put the place at the start of a
    // phrase: "Казань за три дня".
    static const QStringList places { u"Санкт-Петербург"_s, u"Казань"_s, u"Калининград"_s, u"Байкал"_s,
        u"Алтай"_s, u"Карелия"_s, u"Камчатка"_s, u"Великий Новгород"_s, u"Нижний Новгород"_s, u"Псков"_s,
        u"Владимир и Суздаль"_s, u"Золотое кольцо России"_s };

    QString title;
    switch (kind) {
    case Kind::Prose:
        title = rng.bounded(2) == 0 ? adjectiveNoun(rng)
                                    : pickText(rng, proseHeads) + u' ' + genitivePhrase(rng);
        break;
    case Kind::Detective:
        title = pickText(rng, detectiveHeads) + u' ' + genitivePhrase(rng);
        break;
    case Kind::Fantasy:
        title = pickText(rng, fantasyHeads) + u' ' + genitivePhrase(rng);
        // One title in four becomes a later volume: bounded(3) gives 0 to 2, so the number is 2, 3
        // or 4.
        if (rng.bounded(4) == 0)
            title += u". Книга "_s + QString::number(2 + rng.bounded(3));
        break;
    case Kind::Children:
        title = rng.bounded(8) == 0 ? pickText(rng, animals)
                                    : pickText(rng, childrenHeads) + u' ' + genitivePhrase(rng);
        break;
    case Kind::Poetry:
        title = adjectiveNoun(rng) + u". Стихи"_s;
        break;
    case Kind::NonFiction:
        title = pickText(rng, nonFictionHeads) + u' ' + pickText(rng, nonFictionTopics);
        break;
    case Kind::History:
        title = pickText(rng, historyHeads) + u' ' + pickText(rng, historyTopics);
        break;
    case Kind::Cooking:
        title = rng.bounded(4) == 0 ? pickText(rng, cookingFixed)
                                    : pickText(rng, cookingHeads) + u' ' + pickText(rng, cuisines);
        break;
    case Kind::Travel: {
        const QString place = pickText(rng, places);
        // Drawn once and kept, since the chain below tests it twice; a draw in each test would
        // skew the three equal chances.
        const int form = rng.bounded(3);
        title = form == 0 ? u"Путеводитель. "_s + place
            : form == 1   ? place + u" за три дня"_s
                          : place + u". Большой атлас"_s;
        break;
    }
    // Listed instead of covered by a default, so that a compiler which checks switches over enums
    // can point out a kind that was added and forgotten here.
    case Kind::Classic:
    case Kind::Stationery:
        break;
    }
    return title;
}

// A stationery item: its title and, for a notebook, its two rulings as variants.
struct Goods {
    QString title;
    // Empty means that the item comes in one form; describe() turns that into a single unnamed
    // variant.
    QStringList variants;
};

Goods stationery(QRandomGenerator &rng)
{
    // Six equally likely articles. The pencil takes no further draw, while the others go on to
    // draw a colour or a phrase.
    switch (rng.bounded(6)) {
    case 0:
        return { u"Закладка магнитная «"_s + adjectiveNoun(rng) + u"»"_s, {} };
    case 1:
        return { u"Блокнот А5 «"_s + adjectiveNoun(rng) + u"»"_s, { u"В линейку"_s, u"В клетку"_s } };
    case 2:
        return { u"Открытка «"_s + adjectiveNoun(rng) + u"»"_s, {} };
    case 3:
        return { u"Ежедневник недатированный, "_s + pickText(rng, { u"синий"_s, u"бордовый"_s, u"чёрный"_s }),
            {} };
    case 4:
        return { u"Ручка гелевая, "_s + pickText(rng, { u"синяя"_s, u"чёрная"_s }), {} };
    default:
        return { u"Карандаш чернографитный"_s, {} };
    }
}

// A barcode of twelve digits and its check digit.
QString withCheckDigit(const QString &twelve)
{
    // The check digit is dereferenced without a test, so the argument has to be a valid body of
    // twelve digits. nextBarcode() builds it as 4 + 2 + 6 digits for a book and 5 + 7 for
    // stationery.
    return twelve + *ean13CheckDigit(twelve);
}

// Ends in 9 roubles, as shop prices do: 549 ₽.
qint64 shopPrice(int roubles)
{
    // Takes roubles and returns kopecks. It cuts to the ten below and steps back one: 555 becomes
    // 550, then 549, and the result is 54900. Below 10 that would give -1, so the price is held at
    // 1 rouble.
    return qint64(std::max(1, (roubles / 10) * 10 - 1)) * 100;
}

// Commits the fill every few thousand rows and goes on in a new transaction: the journal holds one
// batch at a time, however large the shop, and a fill stopped half way (a kill, a power cut) leaves
// whole documents behind, never a torn one. Nothing else writes meanwhile (the storage thread owns
// the connection), so the ids and contents come out as in one transaction.
class BatchedWrites {
public:
    // The first transaction opens at once, so whatever is written after construction is already
    // inside one. The limit is raised to at least 1 because addCatalogue() adds products only
    // while a batch is below it; with 0 its loop would make no progress.
    BatchedWrites(Database &db, int rowsPerTransaction)
        : m_db(db)
        , m_limit(std::max(1, rowsPerTransaction))
    {
        m_open.emplace(db);
    }

    qint64 limit() const { return m_limit; }

    // rows more were written; commits once the batch is full.
    void wrote(qint64 rows)
    {
        // Call this after a document is complete, since the commit may happen right here. A batch
        // may run over its limit rather than split a document: with a limit of 1000 and 995 rows
        // pending, a sale of 10 commits at 1005.
        m_pending += rows;
        if (m_pending < m_limit)
            return;
        commit();
        // commit() has already destroyed the old transaction, so two are not open on the
        // connection at the same time.
        m_open.emplace(m_db);
    }

    void commit()
    {
        // Leaves no transaction open. wrote() opens the next one itself; after a direct call, as
        // at the end of the fill, the object must not be used for further writes, because m_open
        // is empty.
        m_open->commit();
        m_open.reset();
        m_pending = 0;
    }

private:
    Database &m_db;
    const qint64 m_limit;
    qint64 m_pending = 0;
    std::optional<Transaction> m_open;
};

// The generator's own record of a variant. Keeping stock and prices here spares a query for each
// choice, but qty has to change together with the documents posted, or the two would drift apart.
struct Variant {
    qint64 id = 0;
    double minStock = 0;
    // Position in kSuppliers and supplierIds.
    int supplier = 0;
    // Kopecks, like sale below; both are kept at whole roubles.
    qint64 purchase = 0;
    qint64 sale = 0;
    double qty = 0;
    bool reordered = true; // out of print and the like: sold out, never delivered again
};

// A moment drawn for a sale, before it is known whether the customer finds anything to buy.
struct Sale {
    int minute; // of the opening hours
    int second;
};

// Indexed by QDate::dayOfWeek(), which runs from 1 to 7; the zero in front fills the unused place.
// The seven add up to 750, so an average day has about 107 percent of salesPerDay, which
// salesPerDayFor() allows for.
const int kDayOfWeekFactor[] = { 0, 80, 90, 95, 100, 115, 145, 125 }; // percent, Monday = 1
// The change the sample shop opens every shift with: 5 000 ₽.
constexpr Kopecks kDemoChange = 500000;

// What a product is called, before its prices and stock.
struct ProductText {
    QString title;
    QString author;
    QString publisher;
    QStringList variantNames;
    // Stays -1 for stationery, which sends nextBarcode() to the shop's own range and addProduct()
    // to the fixed supplier.
    int publisherIndex = -1;
};

// One fill of an empty catalogue. The steps share the generator and what was written so far, and run
// in a fixed order: the same seed draws the same numbers at the same points, so it gives the same shop.
struct ShopFill {
    ShopFill(Database &database, const DemoShopOptions &options);

    void addReferences();
    void addCatalogue();
    void rankByPopularity();
    void openingDelivery();
    void tradeDay(int d);
    void finish();

    const KindInfo *pickKind();
    ProductText describe(const KindInfo *info);
    void addProduct(CatalogueBatch &batch, const KindInfo *info);
    QString nextBarcode(int publisherIndex);
    int popular();
    void deliver(const std::vector<std::pair<int, double>> &lines);
    void restock(const QDate &day);
    void sellDay(const QDate &day);
    QList<SaleLine> cartLines();
    void writeOffDay(const QDate &day);
    static QDateTime at(const QDate &day, int minuteOfDay, int second);

    Database &db;
    BatchedWrites *writes = nullptr; // set by fill() for the time of the fill
    const int variantTarget;
    const int days;
    const int salesPerDay;
    const QDateTime end;
    const std::optional<qint64> user;
    QRandomGenerator rng;
    DemoShopSummary summary;

    std::map<Kind, qint64> categoryIds;
    std::vector<qint64> supplierIds;
    qint64 yearField = 0;
    qint64 ageField = 0;

    // Zero until addCatalogue() sums the weights; pickKind() draws below it and describe() divides
    // by it, so neither may run earlier.
    int weightSum = 0;
    // The last number given out for each publisher, in the order of kPublishers.
    std::vector<int> registrantNext;
    int stationeryNext = 0;
    std::map<Kind, int> skuNext;
    std::map<Kind, QStringList> authorPools;
    // A variant's position here is its identity for byPopularity, rank and the lines passed to
    // deliver(), so the vector must not be reordered once the ranking is made.
    std::vector<Variant> variants;

    // From place to variant, the best seller first; rank is the inverse, from variant to place.
    std::vector<int> byPopularity;
    std::vector<int> rank;
    int invoice = 0;
    // Set by rankByPopularity(), like the first invoice number, so that step must come before the
    // opening delivery even if the ranking were not needed.
    QDate firstDay;
};

// Brings the options into a usable range. Without a given number of sales it takes one for every
// 60 variants, but at least 5: 6000 variants give 100 a day, 120 give 5. Members are initialised
// in the order of their declaration, so variantTarget must stay declared before salesPerDay. The
// end is turned into local time because at() builds local moments to compare with it.
ShopFill::ShopFill(Database &database, const DemoShopOptions &options)
    : db(database)
    , variantTarget(std::max(1, options.variants))
    , days(std::max(1, options.days))
    , salesPerDay(options.salesPerDay > 0 ? options.salesPerDay : std::max(5, variantTarget / 60))
    , end(options.end.isValid() ? options.end.toLocalTime() : Clock::now())
    , user(options.userId)
    , rng(options.seed)
{ }

// Everything the books refer to, through the repository as the settings screen would.
void ShopFill::addReferences()
{
    for (const KindInfo &k : kKinds)
        categoryIds[k.kind] = ensureCategory(db, text(k.category));
    // The ids are appended in the order of the table, which is what lets a publisher's supplier
    // index find its id.
    for (const SupplierInfo &s : kSuppliers)
        supplierIds.push_back(createSupplier(db, text(s.name), text(s.phone), text(s.note)));
    // Takes over a field that already has this name, since a catalogue without products may still
    // have custom fields. The type is not compared.
    auto fieldId = [this](const QString &name, const QString &type) {
        for (const CustomFieldRow &f : listCustomFields(db)) {
            if (f.name == name)
                return f.id;
        }
        return createCustomField(db, name, type);
    };
    yearField = fieldId(u"Год издания"_s, u"number"_s);
    ageField = fieldId(u"Возрастная маркировка"_s, u"text"_s);
}

// The catalogue, in many-row statements, a batch's rows of variants per transaction.
void ShopFill::addCatalogue()
{
    for (const KindInfo &k : kKinds)
        weightSum += k.weight;
    registrantNext.resize(std::size(kPublishers));
    // Starts between 100000 and 199999, six digits from the outset. As nextBarcode() adds at most
    // 2, a publisher has at least 400000 numbers before a seventh digit would make the barcode too
    // long.
    for (int &n : registrantNext)
        n = 100000 + rng.bounded(100000);
    stationeryNext = rng.bounded(1000000);
    variants.reserve(size_t(variantTarget));
    while (int(variants.size()) < variantTarget) {
        // A batch takes its ids in the transaction it writes in.
        const size_t before = variants.size();
        {
            // The inner block ends the batch's life before wrote() is called, because wrote() may
            // commit and open another transaction.
            CatalogueBatch batch(db);
            // Two limits: the size of the shop and the size of a transaction. The second is tested
            // between products, so a product with two variants may take the batch one over.
            while (int(variants.size()) < variantTarget && qint64(variants.size() - before) < writes->limit())
                addProduct(batch, pickKind());
            // Has to happen before wrote() below, so that the rows counted there belong to the
            // transaction it may commit.
            batch.flush();
        }
        writes->wrote(qint64(variants.size() - before));
    }
    summary.variants = qint64(variants.size());
}

const KindInfo *ShopFill::pickKind()
{
    // A weighted draw: the number walks down the table, losing each weight it passes. With 40,
    // Classic takes off 12 and leaves 28, Prose takes off 20 and leaves 8, and 8 is below
    // Detective's 14, so Detective it is.
    int w = rng.bounded(weightSum);
    const KindInfo *info = &kKinds[0];
    for (const KindInfo &k : kKinds) {
        if (w < k.weight) {
            info = &k;
            break;
        }
        w -= k.weight;
    }
    return info;
}

// Settles the words of a product and draws nothing about prices or stock. On return variantNames
// has at least one entry, on which addProduct() relies to create a variant.
ProductText ShopFill::describe(const KindInfo *info)
{
    const Kind kind = info->kind;
    ProductText p;
    if (kind == Kind::Stationery) {
        const Goods goods = stationery(rng);
        p.title = goods.title;
        p.variantNames = goods.variants;
    } else {
        if (kind == Kind::Classic) {
            const Classic &c = classics().at(rng.bounded(int(classics().size())));
            p.author = text(c.author);
            // One classic in ten is a selection instead of a title from the author's list.
            p.title = rng.bounded(10) == 0 ? u"Избранное"_s : pickText(rng, c.titles);
        } else {
            p.title = bookTitle(kind, rng);
            // Each genre has its own writers, about one for every six books.
            QStringList &pool = authorPools[kind];
            // In a shop of 6000 variants Prose, with 20 of 100 parts, gets 6000 * 20 / 100 / 6 =
            // 200 authors. The floor of 6 keeps small shops from having one writer per genre.
            const int wanted = std::max(6, variantTarget * info->weight / weightSum / 6);
            // The pool grows along with the books, two times in three, until it is full. An empty
            // pool gets an author without a draw, so that pickText() below has something to choose
            // from. The new author need not be the one this book gets.
            if (int(pool.size()) < wanted && (pool.isEmpty() || rng.bounded(3) != 0))
                pool.append(modernAuthor(rng));
            p.author = pickText(rng, pool);
        }
        int choices = 0;
        // The bound of 3 comes first, so a full row such as that of Prose, which has no closing
        // -1, is not read past its end.
        while (choices < 3 && info->publishers[size_t(choices)] >= 0)
            ++choices;
        p.publisherIndex = info->publishers[size_t(rng.bounded(choices))];
        p.publisher = text(kPublishers[p.publisherIndex].name);
        if (int(rng.bounded(100)) < info->twoCoversPercent)
            p.variantNames = { u"Твёрдая обложка"_s, u"Мягкая обложка"_s };
    }
    // An empty name stands for a product in one form, so that it still gets the variant that
    // carries its barcode, price and stock.
    if (p.variantNames.isEmpty())
        p.variantNames = { QString() };
    return p;
}

// Writes a product to the batch and its variants to both the batch and the vector. Minimum stock,
// article number and the chance of being reordered are settled per product, so two covers share
// them; barcode and prices are made per variant.
void ShopFill::addProduct(CatalogueBatch &batch, const KindInfo *info)
{
    const Kind kind = info->kind;
    const ProductText p = describe(info);
    const int minRoll = rng.bounded(100);
    // Out of 100 products about 25 have no minimum, 20 have 1, 35 have 2, 15 have 3 and 5 have 5.
    const double minStock = minRoll < 25 ? 0 : minRoll < 45 ? 1 : minRoll < 80 ? 2 : minRoll < 95 ? 3 : 5;
    const qint64 product = batch.addProduct(p.title, p.author, p.publisher, categoryIds[kind], minStock);
    ++summary.products;
    // Stationery has neither a year of publication nor an age mark. For books the year falls
    // between 2008 and 2025.
    if (kind != Kind::Stationery) {
        batch.addCustomValue(product, yearField, QString::number(2008 + rng.bounded(18)));
        const QString age = kind == Kind::Children ? pickText(rng, { u"0+"_s, u"6+"_s })
            : rng.bounded(8) == 0                  ? u"18+"_s
                                                   : pickText(rng, { u"12+"_s, u"16+"_s });
        batch.addCustomValue(product, ageField, age);
    }

    // The added 1 makes priceTo itself reachable, as bounded() leaves out its upper limit.
    const int basePrice = info->priceFrom + rng.bounded(info->priceTo - info->priceFrom + 1);
    const int supplier = p.publisherIndex >= 0 ? kPublishers[p.publisherIndex].supplier : 1;
    const int sku = ++skuNext[kind];
    // About 15 products in 100 are not reordered: restock() passes them over, and they sell out
    // for good.
    const bool reordered = rng.bounded(100) >= 15;
    // Checks the target again for each variant, so the shop ends with exactly the number asked
    // for; the last product may therefore lack its second form.
    for (qsizetype v = 0; v < p.variantNames.size() && int(variants.size()) < variantTarget; ++v) {
        const QString code = nextBarcode(p.publisherIndex);
        // The soft cover costs about two thirds of the hard one.
        const qint64 sale = shopPrice(v == 0 ? basePrice : basePrice * 2 / 3);
        // Between 55 and 68 percent of the sale price, cut to whole roubles: 54900 at 60 percent
        // is 32940, which becomes 32900.
        const qint64 purchase = (sale * (55 + rng.bounded(14)) / 100) / 100 * 100;
        QString skuText = text(info->skuCode) + u'-' + QString::number(sku).rightJustified(5, u'0');
        if (p.variantNames.size() > 1)
            skuText += u'-' + p.variantNames.at(v).left(1);
        Variant record;
        // The id returned here is what later receipts, sales and write-offs refer to.
        record.id = batch.addVariant(product, p.variantNames.at(v), skuText, code, purchase, sale);
        record.minStock = minStock;
        record.supplier = supplier;
        record.purchase = purchase;
        record.sale = sale;
        record.reordered = reordered;
        variants.push_back(record);
    }
}

// A book's next number in its publisher's range, stationery's in the shop's own.
QString ShopFill::nextBarcode(int publisherIndex)
{
    if (publisherIndex >= 0) {
        // A reference, so that the step below is kept for the publisher's next book.
        int &next = registrantNext[size_t(publisherIndex)];
        // Goes up by 1 or 2, which leaves gaps but does not repeat a number.
        next += 1 + rng.bounded(2);
        return withCheckDigit(u"9785"_s + QLatin1String(kPublishers[publisherIndex].registrant)
            + QString::number(next).rightJustified(6, u'0'));
    }
    // Steps by 1 to 3; the remainder keeps the number within the seven digits that follow the
    // prefix of five.
    stationeryNext = (stationeryNext + 1 + rng.bounded(3)) % 10000000;
    return withCheckDigit(u"46070"_s + QString::number(stationeryNext).rightJustified(7, u'0'));
}

// What sells: a few books sell every day, most now and then. The order is a fixed shuffle.
void ShopFill::rankByPopularity()
{
    const int n = int(variants.size());
    byPopularity.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        byPopularity[size_t(i)] = i;
    // A Fisher-Yates shuffle: each place from the end swaps with one at or before it, itself
    // included, which makes all orders equally likely.
    for (int i = n - 1; i > 0; --i)
        std::swap(byPopularity[size_t(i)], byPopularity[size_t(rng.bounded(i + 1))]);
    rank.resize(static_cast<size_t>(n));
    // Inverts the order: if variant 7 stands at place 0, rank[7] becomes 0.
    for (int i = 0; i < n; ++i)
        rank[size_t(byPopularity[size_t(i)])] = i;
    invoice = 1000 + rng.bounded(9000);
    // The last day counts as one of the days: 30 days that end on the 30th begin on the 1st.
    firstDay = end.date().addDays(-(days - 1));
}

int ShopFill::popular()
{
    // The power pulls the draw towards the front of the ranking: 0.5 becomes about 0.177, so half
    // of the picks fall on the first 18 percent of variants. The remainder keeps the index in
    // range should the product round up to n. There must be at least one variant, which the
    // constructor's lower bound ensures.
    const int n = int(variants.size());
    return byPopularity[size_t(std::pow(rng.generateDouble(), 2.5) * n) % size_t(n)];
}

// Deliveries: one receipt per supplier, at most 200 lines each, as a supplier's invoice would be.
void ShopFill::deliver(const std::vector<std::pair<int, double>> &lines)
{
    // Lines arrive as variant index and quantity, and are sorted by supplier before anything is
    // posted. The caller sets the DocumentTime, and an empty list posts nothing.
    std::vector<std::vector<ReceiptLine>> perSupplier(std::size(kSuppliers));
    for (const auto &[index, qty] : lines) {
        Variant &v = variants[size_t(index)];
        perSupplier[size_t(v.supplier)].push_back({ v.id, qty, v.purchase });
        // The stock in memory rises here, in step with the receipts posted below.
        v.qty += qty;
        ++summary.movements;
    }
    for (size_t s = 0; s < perSupplier.size(); ++s) {
        const std::vector<ReceiptLine> &all = perSupplier[s];
        // 450 lines for one supplier become receipts of 200, 200 and 50, with an invoice number
        // each. A supplier without lines gets no receipt.
        for (size_t from = 0; from < all.size(); from += 200) {
            const QList<ReceiptLine> part(
                all.begin() + qsizetype(from), all.begin() + qsizetype(std::min(all.size(), from + 200)));
            postReceipt(db, part, supplierIds[s], u"Накладная № "_s + QString::number(invoice++), user);
            ++summary.receipts;
            // Counts the lines and one more for the receipt, after it has been posted, so a commit
            // cannot fall inside it.
            writes->wrote(part.size() + 1);
        }
    }
}

// The minute counts from midnight and must stay below 1440: 570 is 9:30. The result is in local
// time, like end.
QDateTime ShopFill::at(const QDate &day, int minuteOfDay, int second)
{
    return QDateTime(day, QTime(minuteOfDay / 60, minuteOfDay % 60, second));
}

// The opening delivery, the morning before the first sale.
void ShopFill::openingDelivery()
{
    const QDateTime moment = at(firstDay, 9 * 60, 0);
    // Matters for a shop of a single day that ends before nine: it then has no stock, and its
    // customers leave with nothing.
    if (moment > end)
        return;
    const int n = int(variants.size());
    // Has to stay in scope until deliver() is done, since the receipts are posted without a time
    // of their own.
    DocumentTime stamp(moment);
    std::vector<std::pair<int, double>> lines;
    lines.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // Most books come a few copies over their minimum, the best sellers in a stack; the
        // publisher could not send the full order of some.
        const bool top = rank[size_t(i)] < n / 10;
        // With a minimum of 2 an ordinary book gets 1 to 5 copies and one of the top tenth 7 to
        // 16. A minimum of 0 can give -1, which the next line raises to one copy. In a shop of
        // fewer than ten variants n / 10 is 0, so none counts as top.
        const double copies
            = variants[size_t(i)].minStock - 1 + rng.bounded(5) + (top ? 6 + rng.bounded(6) : 0);
        lines.emplace_back(i, std::max(1.0, copies));
    }
    deliver(lines);
}

void ShopFill::tradeDay(int d)
{
    const QDate day = firstDay.addDays(d);
    const int weekday = day.dayOfWeek();
    // Day 0 is left out because the opening delivery has just filled the shelves. Restocking comes
    // before the sales so that the new copies can be sold the same day, and so that the documents
    // follow one another in time.
    if (d > 0 && (weekday == 2 || weekday == 5))
        restock(day);
    sellDay(day);
    writeOffDay(day);
}

// Restocking on Tuesdays and Fridays: what fell to its minimum comes back up.
void ShopFill::restock(const QDate &day)
{
    if (at(day, 9 * 60 + 30, 0) > end)
        return;
    DocumentTime stamp(at(day, 9 * 60 + 30, 0));
    std::vector<std::pair<int, double>> lines;
    for (int i = 0; i < int(variants.size()); ++i) {
        Variant &v = variants[size_t(i)];
        // A variant exactly at its minimum is ordered too; the test passes over only those above
        // it.
        if (!v.reordered || v.qty > v.minStock)
            continue;
        // Now and then the supplier's price goes up, and with the receipt the book's.
        if (rng.bounded(10) == 0)
            v.purchase = (v.purchase * 105 / 100) / 100 * 100;
        // Orders up to 1 to 5 copies above the minimum: with a minimum of 2 and one copy left, 2
        // to 6 arrive and the stock becomes 3 to 7. As the stock is at or below the minimum here,
        // the quantity is at least 1.
        lines.emplace_back(i, v.minStock + 1 + rng.bounded(5) - std::max(0.0, v.qty));
    }
    deliver(lines);
}

// The day's sales, from 10:00 to 21:00, busier at the weekend.
void ShopFill::sellDay(const QDate &day)
{
    // The factor for the weekday, then a swing of up to 15 percent either way: 100 sales a day
    // mean 123 to 167 on a Saturday.
    const int count = int(std::lround(
        salesPerDay * kDayOfWeekFactor[day.dayOfWeek()] / 100.0 * (0.85 + 0.3 * rng.generateDouble())));
    std::vector<Sale> times(static_cast<size_t>(count));
    for (Sale &s : times)
        s = { int(rng.bounded(11 * 60)), int(rng.bounded(60)) };
    // Moments are drawn in any order but posted in order of time, which also lets the loop below
    // stop at the first one past the end.
    std::sort(times.begin(), times.end(), [](const Sale &a, const Sale &b) {
        return a.minute != b.minute ? a.minute < b.minute : a.second < b.second;
    });
    // The drawer opens before the first customer with the change of the day and is counted after the
    // last one; the day still going on keeps its shift open for the cashier.
    DocumentTime stamp(at(day, 9 * 60 + 55, 0));
    const std::optional<ShiftRow> open = openShiftOfTill(db);
    // A till whose shift is already open goes on with that one instead of opening a second.
    const qint64 shiftId = open ? open->id : openShift(db, kDemoChange, user).id;
    for (const Sale &s : times) {
        const QDateTime moment = at(day, 10 * 60 + s.minute, s.second);
        // Cuts the last day off at the end moment.
        if (moment > end)
            break;
        stamp.set(moment);
        const QList<SaleLine> lines = cartLines();
        // None of the tries found a copy in stock, so there is no sale to post.
        if (lines.isEmpty())
            continue;
        qint64 discount = 0;
        // Four sales in 100 get a twentieth off the whole receipt, cut to whole roubles: 123400
        // gives 6170, which becomes 6100.
        if (rng.bounded(100) < 4) {
            qint64 subtotal = 0;
            for (const SaleLine &line : lines)
                subtotal += lineTotal(line);
            discount = subtotal / 20 / 100 * 100;
        }
        postSale(db, lines, discount, user);
        ++summary.sales;
        summary.movements += lines.size();
        writes->wrote(lines.size() + 1);
    }
    const QDateTime closing = at(day, 21 * 60 + 10, 0);
    // A day that has not reached closing time returns here, which is what leaves its shift open.
    if (closing > end)
        return;
    stamp.set(closing);
    // The shift is read again because the day's sales have changed its figures. Its own expected
    // cash is passed on as the closing sum.
    closeShift(db, shiftId, shiftById(db, shiftId)->figures.expectedCash(), user);
}

// One customer's books: mostly one, popular ones more often, never a copy that is not there.
QList<SaleLine> ShopFill::cartLines()
{
    const int roll = rng.bounded(100);
    // Out of 100 customers about 60 look for one title, 28 for two, 9 for three and 3 for four.
    const int lineCount = roll < 60 ? 1 : roll < 88 ? 2 : roll < 97 ? 3 : 4;
    QList<SaleLine> lines;
    for (int l = 0; l < lineCount; ++l) {
        int index = -1;
        // Up to four tries per line, as a popular variant may be sold out or already in the cart.
        // If they all fail the line is dropped, so a cart can be shorter than drawn, or empty.
        for (int attempt = 0; attempt < 4 && index < 0; ++attempt) {
            const int candidate = popular();
            bool inCart = false;
            for (const SaleLine &line : lines)
                inCart = inCart || line.variant_id == variants[size_t(candidate)].id;
            if (!inCart && variants[size_t(candidate)].qty >= 1)
                index = candidate;
        }
        if (index < 0)
            continue;
        Variant &v = variants[size_t(index)];
        const int qtyRoll = rng.bounded(100);
        // Mostly one copy, sometimes two or three, but no more than the stock holds.
        const double qty = std::min(v.qty, qtyRoll < 90 ? 1.0 : qtyRoll < 98 ? 2.0 : 3.0);
        // The last value is the line's discount, 0 unless the draw below replaces it. That step
        // works in tenths of the price rounded to whole roubles: one copy at 54900 gives 55
        // roubles, or 5500.
        SaleLine line { v.id, qty, v.sale, 0 };
        // A tenth off now and then: a worn copy, a regular's favourite.
        if (rng.bounded(100) < 6)
            line.discount = qint64(std::lround(qty * double(v.sale) / 1000.0)) * 100;
        lines.append(line);
        // Taken off at once, so the next customer sees what is left; sellDay() posts any cart that
        // is not empty, which keeps the records in step.
        v.qty -= qty;
    }
    return lines;
}

// Write-offs after closing: damage, losses, corrections after a count, and the odd gift.
void ShopFill::writeOffDay(const QDate &day)
{
    static const QStringList damagedNotes { u"Порван переплёт"_s, u"Залит водой"_s, u"Типографский брак"_s,
        u"Помят при доставке"_s };
    static const QStringList otherNotes { u"Подарок на встрече с автором"_s,
        u"Передано в школьную библиотеку"_s, u"Образец для витрины"_s };
    const QDateTime evening = at(day, 21 * 60 + 15, 0);
    if (evening > end)
        return;
    DocumentTime stamp(evening);
    const double expected = std::max(0.4, variantTarget / 4000.0);
    // Turns a fractional average into whole numbers: 10000 variants give 2.5, so two write-offs
    // and a third on half of the days. Small shops have the floor of 0.4, one on two days in five.
    const int writeoffs = int(expected) + (rng.generateDouble() < expected - std::floor(expected) ? 1 : 0);
    for (int w = 0; w < writeoffs; ++w) {
        Variant &v = variants[size_t(rng.bounded(int(variants.size())))];
        // A variant without a whole copy is passed over and not drawn again, so a day may have
        // fewer write-offs than planned.
        if (v.qty < 1)
            continue;
        // Half are damaged, a fifth lost, a fifth corrections after a count and a tenth something
        // else; a loss keeps an empty note.
        const int roll = rng.bounded(100);
        QString reason, note;
        if (roll < 50) {
            reason = u"damaged"_s;
            note = pickText(rng, damagedNotes);
        } else if (roll < 70) {
            reason = u"lost"_s;
        } else if (roll < 90) {
            reason = u"count"_s;
            note = u"Инвентаризация"_s;
        } else {
            reason = u"other"_s;
            note = pickText(rng, otherNotes);
        }
        postWriteoff(db, v.id, 1, reason, note, user);
        v.qty -= 1;
        ++summary.writeoffs;
        ++summary.movements;
        writes->wrote(1);
    }
}

void ShopFill::finish()
{
    // Written while the last transaction is still open, so the mark is committed together with the
    // last rows of the fill.
    setSetting(db, QLatin1String(kDemoOfferKey), u"used"_s);
    // Strictly below the minimum; a variant exactly at it is not counted as low, although
    // restock() would order it.
    for (const Variant &v : variants)
        summary.lowVariants += v.qty < v.minStock ? 1 : 0;
}

} // namespace

DemoShop::DemoShop(DemoShopOptions options)
    : m_options(std::move(options))
{ }

// Finds the salesPerDay that gives about the wanted total once sellDay() has applied its weekday
// factors. For 30000 sales in 30 days, 1000 is divided by the average factor of about 1.071, which
// gives 933. The result is at least 1, because the constructor of ShopFill takes 0 as a request
// for its own default.
int DemoShop::salesPerDayFor(qint64 sales, int days)
{
    double week = 0;
    for (int day = 1; day <= 7; ++day)
        week += kDayOfWeekFactor[day] / 100.0;
    return std::max(1, int(double(sales) / std::max(1, days) / (week / 7)));
}

// Runs the steps in the one order that works: the ranking needs the finished catalogue, and the
// opening delivery needs the ranking. The state lives in a local ShopFill, so the DemoShop stays
// unchanged. If the catalogue already has products it throws AppError before writing any rows.
DemoShopSummary DemoShop::fill(Database &db, const std::function<void(int done, int total)> &progress) const
{
    ShopFill shop(db, m_options);
    // One step for the catalogue, one for the opening delivery and one per day; the last day
    // reports d + 3 = days + 2, the total. That happens before the final commit, so a full bar
    // does not yet mean that the fill is finished.
    const int total = shop.days + 2;
    auto report = [&](int done) {
        if (progress)
            progress(done, total);
    };
    report(0);

    // Opened before the check below, so the check and the first rows share a transaction.
    BatchedWrites writes(db, m_options.rowsPerTransaction);
    // Points to a local object, which lives until fill() returns; addCatalogue(), deliver() and
    // the steps of a day dereference it without a test.
    shop.writes = &writes;
    if (catalogueHasProducts(db))
        throw AppError(texts::errors::demoCatalogueNotEmpty());
    shop.addReferences();
    shop.addCatalogue();
    report(1);
    shop.rankByPopularity();
    shop.openingDelivery();
    report(2);
    for (int d = 0; d < shop.days; ++d) {
        shop.tradeDay(d);
        report(d + 3);
    }
    shop.finish();
    // Commits the last batch, which is usually not full and so has not been committed by wrote().
    writes.commit();
    // A whole catalogue arrived at once: the planner must not keep judging it by the empty file.
    db.refreshStatistics();
    return shop.summary;
}
