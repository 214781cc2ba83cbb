// Enable rules of the commands.
export function updateMenuState() {}
export async function updateClipboardState() {}
