// Toolbar fold buttons and the small controls added to the strips at start-up.
export function initRequestedUiFeatures() {}
export function initFoldControls() {}
