/*
 * Passes the parent to QWidget and stores the storage pointer, building no child widgets.
 */
#include "accounts/login_page.h"

LoginPage::LoginPage(Storage *storage, QWidget *parent) : QWidget(parent), m_storage(storage) { }

void LoginPage::focusFirstField() { }
