export function setRecognizedColorCodes() {}
export function getRecognizedColorCodes() { return []; }
export function containsColorCodes() { return false; }
