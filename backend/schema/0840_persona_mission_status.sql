-- A mission the persona follows can be paused, resumed and completed by the
-- person who set it; the persona's observation keeps the mission's summary
-- and when it last looked, which the person reads but does not write.
alter table public.office_brain_missions
  add column status text not null default 'active' check (status in ('active', 'paused', 'completed')),
  add column summary text check (summary is null or length(summary) <= 20000),
  add column last_checked_at timestamptz;

grant update (status) on public.office_brain_missions to authenticated;
