#!/usr/bin/python3
"""The shop day's data: a bookshop catalogue as an XLSX file for the import, and the day's plan.

    shop_day_data.py <catalogue.xlsx> <plan.txt>

The catalogue has 2 000 books with EAN-13 barcodes (valid check digits, some stored as number cells the
way spreadsheet programs keep them), prices with and without kopecks, stock, and a few books below their
minimum or with nothing in stock. The plan is one line per fact the script needs, fields separated by
"|", with the figures each sale must come to worked out here, independently of the application:

    sale|<n>|<us or ru layout>|<codes to scan, blank-separated>|<line discount %>|<receipt discount %>|
        <asks about negative stock: 0 or 1>|<subtotal>|<receipt discount>|<total>|<lines>|<items>
    book|<role>|<barcode>|<title>|<sale price in kopecks>|<stock>
    total|<what>|<value>

A fixed seed gives the same shop every time.
"""
import random
import sys

import openpyxl

ADJECTIVES = ["Тихий", "Северный", "Последний", "Белый", "Долгий", "Старый", "Горький", "Ясный",
              "Дальний", "Зимний", "Летний", "Красный", "Вечный", "Новый", "Тёмный", "Лесной"]
NOUNS = ["Дон", "сад", "берег", "путь", "город", "ветер", "дом", "остров", "мост", "век", "огонь",
         "лес", "год", "шторм", "маяк", "перевал", "колодец", "полдень"]
AUTHORS = ["Анна Орлова", "Борис Климов", "Вера Панова", "Глеб Светлов", "Дарья Миронова",
           "Егор Лебедев", "Жанна Фролова", "Зиновий Крылов", "Ирина Соколова", "Кирилл Беляев",
           "Лидия Гончарова", "Марк Ветров", "Нина Руднева", "Олег Северин", "Полина Жукова",
           "Роман Дёмин", "Софья Громова", "Тимур Алиев", "Ульяна Карпова", "Фёдор Зорин"]
PUBLISHERS = ["Азбука", "Эксмо", "АСТ", "Речь", "Самокат", "Корпус", "Альпина", "МИФ"]
CATEGORIES = ["Проза", "Детективы", "Фантастика", "Детям", "Поэзия", "История", "Наука", "Искусство"]
HEADERS = ["Название", "Вариант", "Автор", "Издательство", "Категория", "Штрихкод", "Артикул",
           "Закупочная цена", "Цена продажи", "Остаток", "Мин. остаток"]
BOOKS = 2000


def ean13(twelve):
    digits = [int(c) for c in twelve]
    s = sum(d * (3 if i % 2 else 1) for i, d in enumerate(digits))
    return twelve + str((10 - s % 10) % 10)


def isbn10_of(ean):
    body = ean[3:12]
    s = sum((10 - i) * int(c) for i, c in enumerate(body))
    check = (11 - s % 11) % 11
    return body + ("X" if check == 10 else str(check))


def half_up(numerator, denominator):
    """numerator / denominator rounded to the nearest integer, halves upward (both >= 0)."""
    return (2 * numerator + denominator) // (2 * denominator)


def percent_of(base, percent):
    return min(base, half_up(base * percent, 100))


def catalogue():
    books = []
    for i in range(BOOKS):
        code = ean13("9785%08d" % (i * 7 + 11))
        rub = 150 + (i * 37) % 2350
        kop = 50 if i % 7 == 0 else 0
        sale = rub * 100 + kop
        purchase = (sale * 6 // 10) // 100 * 100
        qty = 3 + i % 18
        minimum = 0
        if i % 250 == 17:
            qty = 0
        elif i % 400 == 5:
            qty, minimum = 1, 3
        title = "%s %s" % (ADJECTIVES[i % len(ADJECTIVES)], NOUNS[(i // len(ADJECTIVES)) % len(NOUNS)])
        if i >= len(ADJECTIVES) * len(NOUNS):
            title += " · том %d" % (i // (len(ADJECTIVES) * len(NOUNS)) + 1)
        books.append({
            "i": i, "title": title, "author": AUTHORS[(i * 3) % len(AUTHORS)],
            "publisher": PUBLISHERS[i % len(PUBLISHERS)], "category": CATEGORIES[(i // 3) % len(CATEGORIES)],
            "barcode": code, "sku": "KN-%05d" % i, "purchase": purchase, "sale": sale, "qty": qty,
            "min": minimum,
        })
    return books


def money_cell(kopecks):
    return kopecks // 100 if kopecks % 100 == 0 else kopecks / 100


def write_xlsx(path, books):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Книги"
    # Blanks around a header name still match.
    ws.append([" %s " % h if h == "Автор" else h for h in HEADERS])
    for b in books:
        # Spreadsheet programs keep a typed barcode as a number; the import must read its 13 digits.
        barcode = int(b["barcode"]) if b["i"] % 100 == 3 else b["barcode"]
        ws.append([b["title"], None, b["author"], b["publisher"], b["category"], barcode, b["sku"],
                   money_cell(b["purchase"]), money_cell(b["sale"]), b["qty"], b["min"]])
    wb.save(path)


def plan_sales(books, rng):
    stocked = [b for b in books if b["qty"] >= 6 and b["min"] == 0]
    empty = [b for b in books if b["qty"] == 0]
    # A book whose old ten-character ISBN ends in X, scanned in that form with the Russian layout.
    with_x = next(b for b in stocked if isbn10_of(b["barcode"]).endswith("X"))
    stocked.remove(with_x)
    rng.shuffle(stocked)
    pool = iter(stocked)
    sales = []
    for n in range(1, 21):
        lines = [next(pool) for _ in range(1 + n % 3)]
        scans = []
        qty = {}
        for k, b in enumerate(lines):
            times = 2 if (n + k) % 4 == 0 else 1
            code = b["barcode"]
            if n == 6 and k == 0:
                lines[0] = b = with_x
                code = isbn10_of(b["barcode"])
            scans += [code] * times
            qty[b["barcode"]] = times
        negative = n == 20
        if negative:
            lines.append(empty[0])
            scans.append(empty[0]["barcode"])
            qty[empty[0]["barcode"]] = 1
        line_pct = 10 if n in (3, 8, 13, 18) else 0
        receipt_pct = 5 if n in (5, 8, 15, 19) else 0
        layout = "ru" if n in (6, 7, 11, 16) else "us"
        subtotal = 0
        for k, b in enumerate(lines):
            gross = b["sale"] * qty[b["barcode"]]
            disc = percent_of(gross, line_pct) if k == 0 else 0
            subtotal += gross - disc
        rdisc = percent_of(subtotal, receipt_pct)
        sales.append((n, layout, scans, line_pct, receipt_pct, int(negative), subtotal, rdisc,
                      subtotal - rdisc, len(lines), sum(qty.values())))
    return sales


def main():
    xlsx, plan = sys.argv[1], sys.argv[2]
    rng = random.Random(20261215)
    books = catalogue()
    write_xlsx(xlsx, books)
    sales = plan_sales(books, rng)
    sold = {code for s in sales for code in s[2]}
    # The delivery, the write-off and the stage checks take books the sales left alone.
    spare = [b for b in books if b["qty"] >= 6 and b["min"] == 0 and b["barcode"] not in sold]
    low = [b for b in books if b["qty"] < b["min"]]
    with open(plan, "w", encoding="utf-8") as out:
        for s in sales:
            out.write("sale|%d|%s|%s|%d|%d|%d|%d|%d|%d|%d|%d\n" % (s[0], s[1], " ".join(s[2]), *s[3:]))
        for role, b in (("delivery", spare[0]), ("delivery2", spare[1]), ("writeoff", spare[2]),
                        ("first", min(books, key=lambda b: (b["title"].encode(), b["i"]))),
                        ("numeric", books[3])):
            out.write("book|%s|%s|%s|%d|%d\n" % (role, b["barcode"], b["title"], b["sale"], b["qty"]))
        out.write("book|new|%s|Новинка дня|0|0\n" % ean13("978599999999"))
        out.write("book|unknown|%s|—|0|0\n" % ean13("978599999998"))
        neg = next(b for b in books if b["barcode"] == sales[-1][2][-1])
        out.write("book|negative|%s|%s|%d|%d\n" % (neg["barcode"], neg["title"], neg["sale"], neg["qty"] - 1))
        out.write("total|books|%d\n" % len(books))
        out.write("total|stock|%d\n" % sum(b["qty"] for b in books))
        out.write("total|low|%d\n" % len(low))
        out.write("total|sales|%d\n" % sum(s[8] for s in sales))


if __name__ == "__main__":
    main()
