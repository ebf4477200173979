"""Writes the workbooks the exchange tests read, as other programs write them.

usage: make_workbooks.py KIND PATH
"""
import datetime
import sys
import zipfile

KIND, PATH = sys.argv[1], sys.argv[2]


def openpyxl_book():
    import openpyxl
    from openpyxl.styles import Font

    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Товары"
    ws.append([" Название ", "Штрихкод", "Название", "Цена", "Флаг", "Ссылка", "Дата", "Остаток", "  ", "Ошибка"])
    ws.append(["первое", 4607001234567, "Война и мир", 350.5, True, "Сайт", datetime.date(2024, 3, 5), 5, "x", "#N/A"])
    ws["F2"].hyperlink = "https://example.org/book"
    ws["F2"].font = Font(underline="single")
    ws.append([])  # a blank row, skipped
    ws.append([None, "0012345678905", "Анна Каренина", 12, False, None, None, -2, None, None])
    ws.append([None] * 10)
    ws.cell(row=7, column=3, value="  С пробелами  ")
    other = wb.create_sheet("Другой")
    other.append(["Название"])
    other.append(["не читается"])
    wb.save(PATH)


def catalogue_book():
    """A catalogue as another program keeps it: numeric barcodes, comma prices, padded headers."""
    import openpyxl

    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append([" Название", "Штрихкод ", "Цена продажи", "Закупочная цена", "Остаток", "Категория"])
    ws.append(["Ёлка", 4607001234567, "350,50", 200, 5, "Детям"])
    ws.append(["Дуб", 4607001234574, "1 350,5", "100.25", 0, " Детям "])
    ws.append(["Клён", None, "350 ₽", None, None, None])
    wb.save(PATH)


def shared_strings(items):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' + "".join(items) + "</sst>")


def raw_book(sheets, strings=None, styles=None, workbook_pr="", sheet_order=None):
    """A workbook written by hand: sheets is a list of (name, target, xml); sheet_order the workbook's list."""
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
         'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    order = sheet_order or list(range(len(sheets)))
    entries = "".join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (sheets[i][0], i + 1, i + 1) for i in order)
    workbook = '<?xml version="1.0" encoding="UTF-8"?><workbook %s>%s<sheets>%s</sheets></workbook>' % (
        ns, workbook_pr, entries)
    rels = ['<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'worksheet" Target="%s"/>' % (i + 1, s[1]) for i, s in enumerate(sheets)]
    if strings is not None:
        rels.append('<Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                    'relationships/sharedStrings" Target="sharedStrings.xml"/>')
    if styles is not None:
        rels.append('<Relationship Id="rT" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                    'relationships/styles" Target="styles.xml"/>')
    with zipfile.ZipFile(PATH, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types '
                   'xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/relationships">' + "".join(rels) + "</Relationships>")
        for name, target, xml in sheets:
            z.writestr("xl/" + target, xml)
        if strings is not None:
            z.writestr("xl/sharedStrings.xml", shared_strings(strings))
        if styles is not None:
            z.writestr("xl/styles.xml", styles)


def sheet(rows):
    return ('<?xml version="1.0" encoding="UTF-8"?><worksheet '
            'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
            + rows + "</sheetData></worksheet>")


STYLES = ('<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
          '<numFmts count="2"><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/>'
          '<numFmt numFmtId="165" formatCode="&quot;d&quot;0.00"/></numFmts>'
          '<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>'
          '</cellXfs></styleSheet>')


def cells_book(date1904=False):
    strings = [
        "<si><t>Название</t></si>",
        '<si><r><rPr><b/></rPr><t>Жирное</t></r><r><t xml:space="preserve"> и обычное</t></r>'
        "<rPh sb=\"0\" eb=\"1\"><t>ふりがな</t></rPh></si>",
        "<si><t>Значение</t></si>",
        "<si><t>Вид</t></si>",
    ]
    rows = (
        '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>2</v></c><c r="C1" t="s"><v>3</v></c></row>'
        '<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" t="inlineStr"><is><t> встроенный </t></is></c>'
        '<c r="C2" t="str"><v>inline</v></c></row>'
        '<row r="3"><c r="A3" t="str"><f>CONCAT("a","b")</f><v>ab</v></c><c r="B3"><f>1+1</f><v>2</v></c>'
        '<c r="C3"><v>formula</v></c></row>'
        '<row r="4"><c r="A4" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="B4" t="b"><v>0</v></c>'
        '<c r="C4" t="inlineStr"><is><t>error</t></is></c></row>'
        '<row r="5"><c r="A5" s="1"><v>45356</v></c><c r="B5" s="2"><v>45356.75</v></c>'
        '<c r="C5" s="3"><v>3.5</v></c></row>'
        # cells without references take the next column
        '<row r="7"><c t="inlineStr"><is><t>без ссылок</t></is></c><c><v>0.1</v></c>'
        '<c t="inlineStr"><is><t>refs</t></is></c></row>'
        '<row r="9"><c r="A9" t="inlineStr"><is><t></t></is></c></row>'
    )
    first = sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Название</t></is></c></row>"
                  "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>второй лист</t></is></c></row>")
    # The workbook lists the sheet written second first: order comes from the workbook, not the files.
    raw_book([("Прочее", "worksheets/sheet1.xml", first), ("Данные", "worksheets/sheet2.xml", sheet(rows))],
             strings=strings, styles=STYLES, sheet_order=[1, 0],
             workbook_pr='<workbookPr date1904="1"/>' if date1904 else "")


def hostile():
    if KIND == "bomb":
        # 300 MiB of zeros pack into a few hundred kilobytes.
        with zipfile.ZipFile(PATH, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("xl/workbook.xml", '<workbook><sheets><sheet name="a" r:id="rId1" '
                       'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"/>'
                       '</sheets></workbook>')
            with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
                chunk = b" " * (1024 * 1024)
                f.write(b"<worksheet><sheetData>")
                for _ in range(300):
                    f.write(chunk)
                f.write(b"</sheetData></worksheet>")
    elif KIND == "dense":
        # Small enough, but packed a thousand times: no spreadsheet packs like that.
        with zipfile.ZipFile(PATH, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("xl/workbook.xml", '<workbook><sheets><sheet name="a" r:id="rId1" '
                       'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"/>'
                       '</sheets></workbook>')
            z.writestr("xl/worksheets/sheet1.xml", b"<worksheet><sheetData>" + b" " * (20 * 1024 * 1024)
                       + b"</sheetData></worksheet>")
    elif KIND == "malformed":
        raw_book([("a", "worksheets/sheet1.xml", '<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr">'
                   "<is><t>Название</t></is></c></row><row r=\"2\"><c></row></sheetData></worksheet>")])
    elif KIND == "nosheet":
        raw_book([])
    elif KIND == "unordered":
        # A second first row after the data would add header names the earlier rows never had.
        raw_book([("a", "worksheets/sheet1.xml", sheet(
            '<row r="1"><c r="A1" t="inlineStr"><is><t>Название</t></is></c></row>'
            '<row r="2"><c r="A2" t="inlineStr"><is><t>Книга</t></is></c></row>'
            '<row r="1"><c r="B1" t="inlineStr"><is><t>Цена</t></is></c></row>'))])
    elif KIND == "badstring":
        raw_book([("a", "worksheets/sheet1.xml", sheet('<row r="1"><c r="A1" t="s"><v>7</v></c></row>'))],
                 strings=["<si><t>x</t></si>"])


if KIND == "openpyxl":
    openpyxl_book()
elif KIND == "catalogue":
    catalogue_book()
elif KIND == "cells":
    cells_book()
elif KIND == "cells1904":
    cells_book(date1904=True)
else:
    hostile()
