export function initStartupSplash() {}
