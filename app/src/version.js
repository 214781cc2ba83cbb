// Version texts of the main page.
export const APP_VERSION = 'v1.1.1';
export const APP_ABOUT_TITLE = '글로스미스 v1.1.1';

export function getVersionLabel() {
  return APP_VERSION;
}
