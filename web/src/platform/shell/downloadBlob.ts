/**
 * Hands a file made in the page to the browser's download handling: in a
 * browser the download bar, in the desktop window the application's save
 * dialog.
 */
export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The download has read the address by the next turn; keeping it longer only holds the bytes.
    setTimeout(() => URL.revokeObjectURL(url), 30_000);
  }
}
