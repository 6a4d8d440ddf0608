-- Direct and group calls, as far as the private "call:" + call id channel
-- needs them: only the people of a call may join its signalling channel and
-- broadcast there. The call procedures (start, answer, invite, leave,
-- heartbeat) come with the call engine's schema work and write these rows;
-- the API roles only read them, and change their own microphone flag.

create table public.calls (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  caller_id uuid not null references auth.users (id) on delete cascade,
  callee_id uuid not null references auth.users (id) on delete cascade,
  status text not null default 'ringing' check (status ~ '^[a-z_]{1,32}$'),
  proximity boolean not null default false,
  created_at timestamptz not null default now(),
  started_at timestamptz,
  ended_at timestamptz,
  check (caller_id <> callee_id)
);
create index calls_caller_idx on public.calls (caller_id, status);
create index calls_callee_idx on public.calls (callee_id, status);

create table public.call_rooms (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  status text not null default 'active' check (status ~ '^[a-z_]{1,32}$'),
  zone_key text check (length(zone_key) <= 200),
  from_call_id uuid references public.calls (id) on delete set null,
  created_at timestamptz not null default now()
);

create table public.call_room_participants (
  room_id uuid not null references public.call_rooms (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  status text not null default 'invited' check (status in ('invited', 'joined', 'left', 'declined')),
  invited_by uuid references auth.users (id) on delete set null,
  auto_join boolean not null default false,
  mic_enabled boolean not null default true,
  presenting boolean not null default false,
  sfu_session_id text check (length(sfu_session_id) <= 200),
  tracks jsonb not null default '[]' check (jsonb_typeof(tracks) = 'array'),
  updated_at timestamptz not null default now(),
  primary key (room_id, user_id)
);
create index call_room_participants_user_idx on public.call_room_participants (user_id, status);

-- Whether the signed-in user is in the room (invited or joined).
create function private.is_call_room_participant(p_room_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (
    select 1 from public.call_room_participants p
    join public.call_rooms r on r.id = p.room_id
    where p.room_id = p_room_id and p.user_id = auth.uid() and p.status in ('invited', 'joined')
      and private.is_account_member(r.account_id))
$$;

-- Whether the signed-in user belongs to the open call a channel topic names:
-- "call:" and the id of a direct call (as caller or callee) or of a room.
create function private.is_call_channel_member(p_topic text) returns boolean
language plpgsql stable security definer set search_path = ''
as $$
declare
  call_id uuid;
begin
  if p_topic is null or p_topic !~ '^call:[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$' then
    return false;
  end if;
  call_id := substr(p_topic, 6)::uuid;
  return exists (
      select 1 from public.calls c
      where c.id = call_id and auth.uid() in (c.caller_id, c.callee_id)
        and c.status in ('ringing', 'active') and private.is_account_member(c.account_id))
    or private.is_call_room_participant(call_id);
end
$$;

revoke execute on function private.is_call_room_participant(uuid), private.is_call_channel_member(text)
  from public, anon;
grant execute on function private.is_call_room_participant(uuid), private.is_call_channel_member(text)
  to authenticated;

alter table public.calls enable row level security;
alter table public.call_rooms enable row level security;
alter table public.call_room_participants enable row level security;

revoke all on public.calls, public.call_rooms, public.call_room_participants from anon, authenticated;
grant select on public.calls, public.call_rooms, public.call_room_participants to authenticated;
grant update (mic_enabled) on public.call_room_participants to authenticated;

create policy calls_select on public.calls for select to authenticated
  using (auth.uid() in (caller_id, callee_id) and private.is_account_member(account_id));
create policy call_rooms_select on public.call_rooms for select to authenticated
  using (private.is_call_room_participant(id));
create policy call_room_participants_select on public.call_room_participants for select to authenticated
  using (private.is_call_room_participant(room_id));
create policy call_room_participants_own_mic on public.call_room_participants for update to authenticated
  using (user_id = auth.uid() and private.is_call_room_participant(room_id))
  with check (user_id = auth.uid());

-- The call's signalling channel: joined (select) and written (insert) by its people only.
create policy call_channel_join on realtime.messages for select to authenticated
  using (topic = realtime.topic() and private.is_call_channel_member(realtime.topic()));
create policy call_channel_broadcast on realtime.messages for insert to authenticated
  with check (topic = realtime.topic() and private.is_call_channel_member(realtime.topic()));

do $$
declare
  table_name text;
begin
  foreach table_name in array array['calls', 'call_rooms', 'call_room_participants'] loop
    if not exists (
      select from pg_publication_tables
      where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = table_name
    ) then
      execute format('alter publication supabase_realtime add table public.%I', table_name);
    end if;
  end loop;
end
$$;
