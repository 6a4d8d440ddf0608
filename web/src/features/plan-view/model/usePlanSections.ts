// The plan page's collapsible sections (phases open, tasks closed at first),
// "expand all" over them, and links into the page: a linked phase or task
// opens with its phase, scrolls to the top and takes the focus.
import { useCallback, useEffect, useRef, useState } from "react";
import { useLocation } from "react-router";
import { phaseElementId, planLinkTarget, taskElementId } from "./planDeepLink";

interface SectionPhase {
  key: string;
  tasks: Array<{ key: string }>;
}

export const phaseSection = (key: string) => `phase:${key}`;
export const taskSection = (key: string) => `task:${key}`;

const isOpenIn = (open: Record<string, boolean>, section: string) => open[section] ?? section.startsWith("phase:");

export function usePlanSections(phases: readonly SectionPhase[]) {
  const [open, setOpen] = useState<Record<string, boolean>>({});
  const [focusId, setFocusId] = useState<string | null>(null);
  const appliedLink = useRef<string | null>(null);
  const { hash, search } = useLocation();

  const isOpen = useCallback((section: string) => isOpenIn(open, section), [open]);
  const toggle = useCallback(
    (section: string, value: boolean) =>
      setOpen((current) => (isOpenIn(current, section) === value ? current : { ...current, [section]: value })),
    [],
  );
  const sections = phases.flatMap((phase) => [
    phaseSection(phase.key),
    ...phase.tasks.map((task) => taskSection(task.key)),
  ]);
  const allOpen = sections.length > 0 && sections.every(isOpen);
  const setAll = (value: boolean) => setOpen(Object.fromEntries(sections.map((section) => [section, value])));

  useEffect(() => {
    const link = `${hash}|${search}`;
    if (appliedLink.current === link) return;
    const target = planLinkTarget(hash, search, phases);
    if (!target) return;
    appliedLink.current = link;
    setOpen((current) => ({
      ...current,
      [phaseSection(target.phaseKey)]: true,
      ...(target.taskKey ? { [taskSection(target.taskKey)]: true } : {}),
    }));
    setFocusId(target.taskKey ? taskElementId(target.taskKey) : phaseElementId(target.phaseKey));
  }, [hash, search, phases]);

  useEffect(() => {
    if (!focusId) return;
    setFocusId(null);
    const element = document.getElementById(focusId);
    if (!element) return;
    element.scrollIntoView({ block: "start" });
    element.querySelector("summary")?.focus();
  }, [focusId]);

  return { isOpen, toggle, allOpen, setAll };
}
