-- Per-user preferences: work schedule, office style, project order and
-- notification settings. Each row belongs to one user and only that user
-- reads or writes it.

create table public.user_work_schedules (
  user_id uuid primary key references auth.users (id) on delete cascade,
  enabled boolean not null default false,
  start_time time not null default '09:00',
  end_time time not null default '18:00',
  timezone text not null default 'Europe/Rome',
  weekdays smallint[] not null default '{1,2,3,4,5}',
  updated_at timestamptz not null default now()
);

-- Checked by a trigger rather than plain constraints so that the refusal is
-- the sentence the profile page shows.
create function private.check_work_schedule() returns trigger
language plpgsql
as $$
begin
  if new.start_time = new.end_time then
    raise exception 'Inizio e fine devono essere diversi.' using errcode = '23514';
  end if;
  if new.timezone is null or length(new.timezone) not between 1 and 100
     or not exists (select 1 from pg_catalog.pg_timezone_names where name = new.timezone) then
    raise exception 'Fuso orario non valido.' using errcode = '23514';
  end if;
  if cardinality(new.weekdays) not between 1 and 7
     or exists (select 1 from unnest(new.weekdays) as d where d is null or d not between 1 and 7)
     or (select count(distinct d) from unnest(new.weekdays) as d) <> cardinality(new.weekdays) then
    raise exception 'Scegli da 1 a 7 giorni diversi della settimana.' using errcode = '23514';
  end if;
  new.weekdays := array(select d from unnest(new.weekdays) as d order by d);
  new.updated_at := now();
  return new;
end
$$;

create trigger user_work_schedules_check before insert or update on public.user_work_schedules
  for each row execute function private.check_work_schedule();

-- Whether a schedule counts the moment p_at as working time. A window whose
-- end is earlier than its start runs past midnight and belongs to the day
-- it started on.
create function private.schedule_is_working(
  p_start time, p_end time, p_timezone text, p_weekdays smallint[], p_at timestamptz
) returns boolean
language sql stable
as $$
  select case
    when p_start < p_end then
      extract(isodow from local_at)::smallint = any (p_weekdays)
      and local_at::time >= p_start and local_at::time < p_end
    else
      (extract(isodow from local_at)::smallint = any (p_weekdays) and local_at::time >= p_start)
      or ((extract(isodow from local_at)::smallint + 5) % 7 + 1 = any (p_weekdays) and local_at::time < p_end)
  end
  from (select p_at at time zone p_timezone as local_at) as t
$$;

create table public.user_office_preferences (
  user_id uuid primary key references auth.users (id) on delete cascade,
  style text not null default 'isometric' check (style in ('grid', 'isometric')),
  updated_at timestamptz not null default now()
);

-- project_id refers to public.projects once that table exists; its
-- migration adds the foreign key.
create table public.user_project_sort (
  user_id uuid not null references auth.users (id) on delete cascade,
  project_id uuid not null,
  sort_order double precision not null,
  primary key (user_id, project_id)
);

-- A missing row means the notification is enabled.
create table public.notification_preferences (
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  type text not null check (length(type) between 1 and 100),
  channel text not null check (length(channel) between 1 and 100),
  enabled boolean not null default true,
  primary key (account_id, user_id, type, channel)
);

-- Every member starts with a row per notification type and channel the
-- settings offer, so that switching one off (an update of its row) is
-- stored rather than lost on a missing row.
create function private.seed_notification_preferences() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  insert into public.notification_preferences (account_id, user_id, type, channel)
  select new.account_id, new.user_id, offered.type, offered.channel
  from (
    select 'agent' as type, 'in_app' as channel
    union all
    select type, channel
    from unnest(array['chat', 'assignment', 'due_soon', 'overdue', 'mention', 'comment']) as type
    cross join unnest(array['in_app', 'email']) as channel
  ) as offered
  on conflict do nothing;
  return new;
end
$$;

create trigger account_members_seed_notification_preferences
  after insert on public.account_members
  for each row execute function private.seed_notification_preferences();

create trigger user_office_preferences_touch before update on public.user_office_preferences
  for each row execute function private.touch_updated_at();

revoke all on public.user_work_schedules, public.user_office_preferences,
  public.user_project_sort, public.notification_preferences from anon, authenticated;
grant select, insert, update, delete on public.user_work_schedules, public.user_office_preferences,
  public.user_project_sort, public.notification_preferences to authenticated;
grant all on public.user_work_schedules, public.user_office_preferences,
  public.user_project_sort, public.notification_preferences to service_role;

alter table public.user_work_schedules enable row level security;
alter table public.user_office_preferences enable row level security;
alter table public.user_project_sort enable row level security;
alter table public.notification_preferences enable row level security;

create policy own_rows on public.user_work_schedules for all to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid() and private.is_approved(auth.uid()));
create policy own_rows on public.user_office_preferences for all to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid() and private.is_approved(auth.uid()));
create policy own_rows on public.user_project_sort for all to authenticated
  using (user_id = auth.uid()) with check (user_id = auth.uid() and private.is_approved(auth.uid()));
create policy own_rows on public.notification_preferences for all to authenticated
  using (user_id = auth.uid() and private.is_account_member(account_id))
  with check (user_id = auth.uid() and private.is_account_member(account_id));

-- Members of an account whose own work schedule says they are off now, so
-- that no work is handed to their computers.
create function public.account_unavailable_user_ids(p_account_id uuid) returns uuid[]
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  return coalesce((
    select array_agg(m.user_id order by m.user_id)
    from public.account_members m
    join public.user_work_schedules s on s.user_id = m.user_id
    where m.account_id = p_account_id and s.enabled
      and not private.schedule_is_working(s.start_time, s.end_time, s.timezone, s.weekdays, now())
  ), '{}');
end
$$;

revoke all on function public.account_unavailable_user_ids(uuid) from public, anon;
grant execute on function public.account_unavailable_user_ids(uuid) to authenticated, service_role;
revoke execute on all functions in schema private from public;
