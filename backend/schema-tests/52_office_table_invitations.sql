-- A table invitation reaches a colleague of the account once while pending,
-- with a notification, and nobody outside the pair reads it.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob', 'carol');
select tests.new_account('Beta', 'dan');

select is(tests.read_as('alice', format($$select send_office_table_invitation(%L, %L) ->> 'status'$$,
  tests.account('Alfa'), tests.uid('bob'))), 'sent', 'alice invites bob');
select is(tests.read_as('alice', format($$select send_office_table_invitation(%L, %L) ->> 'status'$$,
  tests.account('Alfa'), tests.uid('bob'))), 'already_pending', 'a second invitation while one is pending is not sent');
select is((select count(*)::int from notifications where recipient_user_id = tests.uid('bob') and type = 'office_invitation'),
  1, 'bob is notified once');
select is(tests.read_as('bob', 'select count(*)::text from office_table_invitations'), '1', 'bob reads his invitation');
select is(tests.read_as('carol', 'select count(*)::text from office_table_invitations'), '0', 'carol reads none');

select tests.refused(who, format(q, tests.account('Alfa'), tests.uid(target)), code, msg, label)
from (values
  ('alice', 'alice', $$select send_office_table_invitation(%L, %L)$$, 'OF001', 'Scegli un collega da invitare.',
   'nobody invites themself'),
  ('alice', 'dan', $$select send_office_table_invitation(%L, %L)$$, 'OF002', 'La persona non fa parte dell''account.',
   'a person of another account cannot be invited'),
  ('dan', 'bob', $$select send_office_table_invitation(%L, %L)$$, '42501', 'Non fai parte di questo account.',
   'an outsider cannot invite')
) as t(who, target, q, code, msg, label);

select * from finish();
rollback;
