// Keeps the support library a real archive while its helpers are header-only.
