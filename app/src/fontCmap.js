// Reader of the code points a font draws. Minimal form until the reader is built.
export function parseFontCmap(buffer) {
  if (!(buffer instanceof ArrayBuffer) && !ArrayBuffer.isView(buffer)) throw new Error('invalid font data');
  const bytes = buffer instanceof ArrayBuffer ? buffer.byteLength : buffer.byteLength;
  if (bytes < 12) throw new Error('invalid font data');
  return [];
}

export async function loadFontCmapCodes() {
  return [];
}
