-- Table invitations now name a real table: the room and seat of the sender's
-- open room session. A colleague who may not enter that room is not invited
-- ("room_unavailable"); several colleagues (at most 50) can be invited at once.

alter table public.office_table_invitations add column seat_id text check (length(seat_id) <= 64);

-- Whether a given member of the room's account may enter the room: the room
-- is unarchived, its space is open to them and, for a restricted room, they
-- belong to one of its access teams. Administrators always may.
create function private.office_user_can_enter_room(p_room_id uuid, p_user_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  with target as (
    select r.id, r.account_id, r.access_mode as room_mode, s.id as space_id, s.access_mode as space_mode
    from public.office_rooms r join public.office_spaces s on s.id = r.space_id
    where r.id = p_room_id and r.archived_at is null
  ), member as (
    select m.account_id, 'account.write' = any (private.effective_permissions(m.role, m.permissions)) as admin
    from public.account_members m join target on target.account_id = m.account_id
    where m.user_id = p_user_id and private.is_approved(p_user_id)
  ), teams as (
    select tm.team_id from public.office_team_members tm
    join public.office_teams t on t.id = tm.team_id
    join target on target.account_id = t.account_id
    where tm.user_id = p_user_id and t.archived_at is null
  )
  select exists (
    select 1 from target join member on member.account_id = target.account_id
    where (member.admin or target.space_mode = 'account'
           or exists (select 1 from public.office_space_teams st join teams on teams.team_id = st.team_id
                      where st.space_id = target.space_id and st.relation = 'access'))
      and (member.admin or target.room_mode = 'inherit'
           or exists (select 1 from public.office_room_teams rt join teams on teams.team_id = rt.team_id
                      where rt.room_id = target.id and rt.relation = 'access')))
$$;

-- The caller's table: the room and seat of their newest open room session in the account.
create function private.office_caller_table(p_account_id uuid) returns public.office_room_sessions
language plpgsql stable security definer set search_path = ''
as $$
declare
  session public.office_room_sessions;
begin
  select * into session from public.office_room_sessions s
  where s.account_id = p_account_id and s.user_id = auth.uid() and private.office_session_open(s)
  order by s.entered_at desc limit 1;
  if session.id is null then
    raise exception 'Entra in una stanza per invitare i colleghi al tuo tavolo.' using errcode = 'OF003';
  end if;
  return session;
end
$$;

-- One invitation from the caller's table; the caller's membership and the
-- recipient's are checked by the callers of this helper.
create function private.office_invite_to_table(p_table public.office_room_sessions, p_recipient_id uuid)
returns text
language plpgsql volatile security definer set search_path = ''
as $$
declare
  invitation uuid;
  sender_name text;
  room_name text;
begin
  if not private.office_user_can_enter_room(p_table.room_id, p_recipient_id) then
    return 'room_unavailable';
  end if;
  -- One at a time per pair, so two quick presses send one invitation.
  perform pg_advisory_xact_lock(hashtext(p_table.account_id::text || p_table.user_id::text || p_recipient_id::text));
  if exists (select 1 from public.office_table_invitations
             where account_id = p_table.account_id and sender_id = p_table.user_id and recipient_id = p_recipient_id
               and status = 'pending' and expires_at > now()) then
    return 'already_pending';
  end if;
  insert into public.office_table_invitations (account_id, sender_id, recipient_id, room_id, seat_id, expires_at)
  values (p_table.account_id, p_table.user_id, p_recipient_id, p_table.room_id::text, p_table.seat_id,
          now() + interval '15 minutes')
  returning id into invitation;
  sender_name := private.office_person_name(p_table.user_id);
  select name into room_name from public.office_rooms where id = p_table.room_id;
  insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, title, body)
  values (p_table.account_id, p_recipient_id, 'office_invitation', 'office_invitation', invitation, 'Invito al tavolo',
          coalesce(sender_name, 'Un collega') || ' ti invita al suo tavolo in ' || room_name || '.');
  return 'sent';
end
$$;

create or replace function public.send_office_table_invitation(p_account_id uuid, p_recipient_id uuid)
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
  status text;
begin
  if p_recipient_id is null or p_recipient_id = caller then
    raise exception 'Scegli un collega da invitare.' using errcode = 'OF001';
  end if;
  if not exists (select 1 from public.account_members where account_id = p_account_id and user_id = p_recipient_id) then
    raise exception 'La persona non fa parte dell''account.' using errcode = 'OF002';
  end if;
  status := private.office_invite_to_table(private.office_caller_table(p_account_id), p_recipient_id);
  return jsonb_build_object('status', status);
end
$$;

create function public.send_office_table_invitations(p_account_id uuid, p_recipient_ids uuid[])
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
  recipients uuid[] := array(select distinct unnest(coalesce(p_recipient_ids, '{}')) as id order by 1);
  table_session public.office_room_sessions;
  recipient uuid;
  sent uuid[] := '{}';
  pending uuid[] := '{}';
  blocked uuid[] := '{}';
begin
  if cardinality(recipients) = 0 or caller = any (recipients) or array_position(recipients, null) is not null then
    raise exception 'Scegli i colleghi da invitare.' using errcode = 'OF001';
  end if;
  if cardinality(recipients) > 50 then
    raise exception 'Puoi invitare al massimo 50 colleghi alla volta.' using errcode = 'OF004';
  end if;
  if exists (select 1 from unnest(recipients) as r(id)
             where not exists (select 1 from public.account_members m
                               where m.account_id = p_account_id and m.user_id = r.id)) then
    raise exception 'La persona non fa parte dell''account.' using errcode = 'OF002';
  end if;
  table_session := private.office_caller_table(p_account_id);
  foreach recipient in array recipients loop
    case private.office_invite_to_table(table_session, recipient)
      when 'sent' then sent := sent || recipient;
      when 'already_pending' then pending := pending || recipient;
      else blocked := blocked || recipient;
    end case;
  end loop;
  return jsonb_build_object(
    'status', case when cardinality(blocked) > 0 then 'room_unavailable'
                   when cardinality(sent) = 0 then 'already_pending' else 'sent' end,
    'sent_ids', to_jsonb(sent), 'pending_ids', to_jsonb(pending), 'blocked_ids', to_jsonb(blocked));
end
$$;

revoke execute on function private.office_user_can_enter_room(uuid, uuid), private.office_caller_table(uuid),
  private.office_invite_to_table(public.office_room_sessions, uuid) from public, anon, authenticated;
revoke execute on function public.send_office_table_invitations(uuid, uuid[]) from public, anon;
grant execute on function public.send_office_table_invitations(uuid, uuid[]) to authenticated;
