export function playDong() {
  return undefined;
}

