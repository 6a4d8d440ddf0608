-- A table invitation names the sender's room and seat, reaches a colleague
-- of the account once while pending, with a notification, and never one who
-- may not enter that room; nobody outside the pair reads it.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dan'),
       tests.new_user('erin');
select tests.new_account('Alfa', 'alice', 'bob', 'carol', 'erin');
select tests.new_account('Beta', 'dan');
select tests.read_as('alice', format('select office_get_structure(%L)::text', tests.account('Alfa')));

create function pg_temp.room(p_name text) returns uuid language sql as $$
  select id from office_rooms where name = p_name $$;
create function pg_temp.invite(p_who text, p_target text) returns text language sql as $$
  select tests.read_as(p_who, format($q$select send_office_table_invitation(%L, %L) ->> 'status'$q$,
    tests.account('Alfa'), tests.uid(p_target))) $$;

select tests.refused('alice', format($$select send_office_table_invitation(%L, %L)$$, tests.account('Alfa'),
  tests.uid('bob')), 'OF003', 'Entra in una stanza per invitare i colleghi al tuo tavolo.',
  'without a room session there is no table to invite to');

select tests.allowed('alice', format($$select office_enter_room(%L, %L)$$, pg_temp.room('Open space'),
  md5('alice-1')::uuid), 'alice enters the open space');
select tests.allowed('alice', format($$select office_set_session_seat(%L, %L, null)$$, md5('alice-1')::uuid,
  (select value -> 0 ->> 'id' from office_presentation_documents
   where room_id = pg_temp.room('Open space') and kind = 'furniture') || ':0'), 'and sits at a desk');

select is(pg_temp.invite('alice', 'bob'), 'sent', 'alice invites bob');
select is(pg_temp.invite('alice', 'bob'), 'already_pending', 'a second invitation while one is pending is not sent');
select is((select count(*)::int from notifications where recipient_user_id = tests.uid('bob') and type = 'office_invitation'),
  1, 'bob is notified once');
select is((select room_id || '/' || seat_id from office_table_invitations where recipient_id = tests.uid('bob')),
  pg_temp.room('Open space')::text || '/' || (select seat_id from office_room_sessions where id = md5('alice-1')::uuid),
  'the invitation names alice''s room and seat');
select is(tests.read_as('bob', 'select count(*)::text from office_table_invitations'), '1', 'bob reads his invitation');
select is(tests.read_as('carol', 'select count(*)::text from office_table_invitations'), '0', 'carol reads none');

-- A restricted room: only its team may be invited there.
select tests.read_as('alice', format($$select office_save_team(%L, null, 'Direzione', null)::text$$, tests.account('Alfa')));
select tests.allowed('alice', format($$select office_set_team_member(%L, %L, 'owner')$$,
  (select id from office_teams where name = 'Direzione'), tests.uid('alice')), 'alice owns a team');
select tests.allowed('alice', format($$select office_set_team_member(%L, %L, 'member')$$,
  (select id from office_teams where name = 'Direzione'), tests.uid('erin')), 'erin is in it');
select tests.read_as('alice', format(
  $$select office_create_room(%L, 'Sala riservata', 'meeting', 'teams', array[%L]::uuid[], '{}')::text$$,
  (select id from office_spaces limit 1), (select id from office_teams where name = 'Direzione')));
select tests.allowed('alice', format($$select office_enter_room(%L, %L)$$, pg_temp.room('Sala riservata'),
  md5('alice-2')::uuid), 'alice moves to the restricted room');
update office_room_sessions set closed_at = now() where id = md5('alice-1')::uuid;

select is(pg_temp.invite('alice', 'carol'), 'room_unavailable', 'carol may not enter it');
select is(tests.read_as('alice', format(
  $$select send_office_table_invitations(%L, array[%L, %L, %L]::uuid[])::text$$,
  tests.account('Alfa'), tests.uid('carol'), tests.uid('erin'), tests.uid('carol')))::jsonb,
  jsonb_build_object('status', 'room_unavailable', 'sent_ids', jsonb_build_array(tests.uid('erin')),
    'pending_ids', '[]'::jsonb, 'blocked_ids', jsonb_build_array(tests.uid('carol'))),
  'a batch invites erin, once, and names carol as blocked');
select is((select room_id || '/' || coalesce(seat_id, '-') from office_table_invitations where recipient_id = tests.uid('erin')),
  pg_temp.room('Sala riservata')::text || '/-', 'erin is invited to the restricted room');
select is(tests.read_as('alice', format($$select send_office_table_invitations(%L, array[%L]::uuid[]) - 'sent_ids' - 'blocked_ids'$$,
  tests.account('Alfa'), tests.uid('erin')))::jsonb,
  jsonb_build_object('status', 'already_pending', 'pending_ids', jsonb_build_array(tests.uid('erin'))),
  'a batch of pending colleagues sends nothing');

select tests.refused(who, q, code, msg, label)
from (values
  ('alice', format($$select send_office_table_invitation(%L, %L)$$, tests.account('Alfa'), tests.uid('alice')),
   'OF001', 'Scegli un collega da invitare.', 'nobody invites themself'),
  ('alice', format($$select send_office_table_invitation(%L, %L)$$, tests.account('Alfa'), tests.uid('dan')),
   'OF002', 'La persona non fa parte dell''account.', 'a person of another account cannot be invited'),
  ('dan', format($$select send_office_table_invitation(%L, %L)$$, tests.account('Alfa'), tests.uid('bob')),
   '42501', 'Non fai parte di questo account.', 'an outsider cannot invite'),
  ('alice', format($$select send_office_table_invitations(%L, '{}')$$, tests.account('Alfa')),
   'OF001', 'Scegli i colleghi da invitare.', 'a batch needs someone'),
  ('alice', format($$select send_office_table_invitations(%L, array[%L, %L]::uuid[])$$, tests.account('Alfa'),
   tests.uid('bob'), tests.uid('dan')), 'OF002', 'La persona non fa parte dell''account.',
   'a batch with an outsider sends nothing'),
  ('alice', format($$select send_office_table_invitations(%L, array(select gen_random_uuid() from generate_series(1, 51)))$$,
   tests.account('Alfa')), 'OF004', 'Puoi invitare al massimo 50 colleghi alla volta.', 'at most 50 at once')
) as t(who, q, code, msg, label);

select * from finish();
rollback;
