// Display-settings block stored at the end of a document (writer, reader, comparison).
export const DISPLAY_METADATA_BEGIN = "-----BEGIN GLS DISPLAY SETTINGS-----";
export const DISPLAY_METADATA_END = "-----END GLS DISPLAY SETTINGS-----";
export function composeTextForSave(body) { return String(body ?? ""); }
export function splitDisplayMetadata(text) { return { body: String(text ?? ""), metadata: null, hadBlock: false, parseError: null }; }
export function displayComparable(r) { return r; }
export function displayRenderingEquals() { return true; }
export function isDefaultDisplayRendering() { return true; }
export function metadataPayloadFromRendering(r) { return r; }
export function normalizeMetadataRendering(p) { return p; }
