export function withNativeDialogGuard() {
  return undefined;
}

