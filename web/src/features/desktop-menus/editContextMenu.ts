import { translate } from "@/platform/i18n/translator";
import type { PredefinedEditItem } from "./nativeContextMenu";

const TEXT_INPUT_TYPES = new Set(["text", "search", "email", "url", "tel", "password", "number"]);
const EDITABLE = "input, textarea, [contenteditable='true'], [contenteditable='']";

export type EditableField = HTMLInputElement | HTMLTextAreaElement | HTMLElement;

/** The element an event happened on; a text node stands for its parent. */
export function elementOfTarget(target: EventTarget | null): Element | null {
  if (target instanceof Element) return target;
  return target instanceof Node ? target.parentElement : null;
}

/** The editable field an element sits in (an enabled text input or textarea, or contenteditable), or null. */
export function editableContextTarget(element: Element | null): EditableField | null {
  const field = element?.closest(EDITABLE) ?? null;
  if (field instanceof HTMLInputElement) return !field.disabled && TEXT_INPUT_TYPES.has(field.type) ? field : null;
  if (field instanceof HTMLTextAreaElement) return field.disabled ? null : field;
  return field instanceof HTMLElement ? field : null;
}

/** The platform's edit actions that make sense in this field. */
export function editContextMenuItems(field: EditableField): PredefinedEditItem[] {
  const readOnly = (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) && field.readOnly;
  const password = field instanceof HTMLInputElement && field.type === "password";
  const items: PredefinedEditItem[] = [];
  if (!readOnly) {
    items.push({ item: "Undo", text: translate("desktop.contextUndo") });
    items.push({ item: "Redo", text: translate("desktop.contextRedo") });
    items.push({ item: "Separator" });
    if (!password) items.push({ item: "Cut", text: translate("desktop.contextCut") });
  }
  if (!password) items.push({ item: "Copy", text: translate("common.copy") });
  if (!readOnly) items.push({ item: "Paste", text: translate("desktop.contextPaste") });
  items.push({ item: "SelectAll", text: translate("desktop.contextSelectAll") });
  return items;
}
